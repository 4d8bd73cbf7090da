#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "platform/ui/Messages.h"

// A test of its own program folder: a fresh copy of the prepared database in Data/, the
// placeholder photo in Photo/, a fixed clock (2024-05-07 10:00 unless the test sets another),
// scripted prompts and scripted modal showing.
class VorlixTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString programDir() const { return m_dir.path() + "/"; }
    QString dbPath() const { return programDir() + "Data/db.vdb"; }
    QString photoDir() const { return programDir() + "Photo/"; }

    void setToday(const QDate& date, const QTime& time = QTime(10, 0));

    // Prompts: every message, question and error shown is recorded; questions take the next
    // scripted answer (IDYES, IDNO), or their default button when none is left.
    std::vector<ui::Prompt> prompts;
    std::deque<int> answers;
    QStringList promptTexts() const;
    void clearPrompts() { prompts.clear(); }

    // Modal showing: the next modal dialog is shown, the next script runs on it, and it is closed
    // if the script left it open. Without a script a modal dialog is shown and closed at once.
    using Script = std::function<void(QDialog&)>;
    std::deque<Script> modalScripts;
    std::vector<QString> modalCaptions; // caption of each modal dialog, in order of showing
    void onNextModal(Script script) { modalScripts.push_back(std::move(script)); }

    // The connection text of the test's database: its file and the key from the settings.
    QString dbConnectionText() const;

    // Direct access to the test's database, past the system under test.
    QString scalar(const QString& sql, const QVariantList& params = {});
    int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }
    void exec(const QString& sql, const QVariantList& params = {});

private:
    QTemporaryDir m_dir;
};

// Processes pending events, so that queued painting and signals happen.
void processEvents(int ms = 0);
