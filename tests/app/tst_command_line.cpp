/*
 * Tests CommandLine's pure functions. decide sorts argument words into running, printing the
 * version or printing help. The version and help texts are checked, and documentWords must remove
 * only the first "--" separator.
 */
#include "app/CommandLine.h"

#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void decide_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("action");
        const int run = int(CommandLine::Action::Run);
        const int version = int(CommandLine::Action::PrintVersion);
        const int help = int(CommandLine::Action::PrintHelp);
        QTest::newRow("nothing") << QStringList{} << run;
        QTest::newRow("a file") << QStringList{"drawing.pdf"} << run;
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        QTest::newRow("--help") << QStringList{"--help"} << help;
        // An option counts wherever it stands among the words; when several appear, the first one
        // decides.
        QTest::newRow("-h after a file") << QStringList{"a.pdf", "-h"} << help;
        QTest::newRow("first option wins") << QStringList{"--help", "--version"} << help;
        // Words after "--" are document words, so a following "--help" is not treated as an
        // option.
        QTest::newRow("after -- it is a file") << QStringList{"--", "--help"} << run;
        QTest::newRow("a link") << QStringList{"zavko-pdf://settings"} << run;
        // Options must match whole words, so "--versions" is an ordinary word and the application
        // runs.
        QTest::newRow("similar word") << QStringList{"--versions"} << run;
    }
    void decide() {
        QFETCH(QStringList, words);
        QFETCH(int, action);
        QCOMPARE(int(CommandLine::decide(words)), action);
    }

    void texts() {
        QCOMPARE(CommandLine::versionText("0.1.0"), QStringLiteral("folvix-pdf 0.1.0\n"));
        // An empty version prints the program name alone, still ending in a newline.
        QCOMPARE(CommandLine::versionText(QString()), QStringLiteral("folvix-pdf\n"));
        const QString help = CommandLine::helpText();
        QVERIFY(help.startsWith(QStringLiteral("用法：folvix-pdf")));
        QVERIFY(help.contains(QStringLiteral("--version")));
        QVERIFY(help.endsWith(u'\n'));
    }

    void documentWordsDropTheSeparatorOnce() {
        // Only the first separator is dropped; a later "--" is kept as a document word.
        QCOMPARE(CommandLine::documentWords({"a.pdf", "--", "--help", "--"}),
                 (QStringList{"a.pdf", "--help", "--"}));
        QCOMPARE(CommandLine::documentWords({"a.pdf"}), QStringList{"a.pdf"});
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
