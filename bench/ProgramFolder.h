#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "platform/seams.h"

// The benchmark's own program folder inside dir: a fresh prepared database and the photo
// placeholder, made the program's folder. Returns its path, ending in '/'; ends the benchmark when
// it cannot be made.
inline QString makeProgramFolder(const QTemporaryDir& dir)
{
    const QString folder = dir.path() + "/";
    QDir(folder).mkpath("Data");
    QDir(folder).mkpath("Photo");
    if (!QFile::copy(VORLIX_TEST_DB, folder + "Data/db.vdb") || !QFile::copy(VORLIX_NO_JPG, folder + "Photo/no.jpg")) {
        std::fprintf(stderr, "cannot prepare the program folder\n");
        std::exit(1);
    }
    QFile::setPermissions(folder + "Data/db.vdb", QFile::ReadOwner | QFile::WriteOwner);
    seams::setProgramDir(folder);
    return folder;
}
