#pragma once
#include <QString>

// The stored form of the login password: a salted one-way hash (longer than 12 characters), or a
// prepared password of at most 12 characters kept as text.
namespace password {

void initialise(); // the hashing library; safe to call more than once
bool matches(const QString& stored, const QString& typed);
QString hash(const QString& typed);

} // namespace password
