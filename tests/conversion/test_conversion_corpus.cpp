// Real scripts from public subtitle projects, read where the build says they
// are (OMBREL_CORPUS_DIR); skipped when that folder is absent.

#include "conversion/srt.h"
#include "tests/conversion/corpus.h"

#include <QtTest>

#include <string>

class TestConversionCorpus : public QObject {
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
};

void TestConversionCorpus::convert_data() {
    addCorpusRows();
}

void TestConversionCorpus::convert() {
    QFETCH(QString, path);
    if (path.isEmpty()) {
        QSKIP("OMBREL_CORPUS_DIR is not set or holds no scripts");
    }
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray raw = file.readAll();

    const bool utf16 = raw.startsWith("\xff\xfe") || raw.startsWith("\xfe\xff");
    const std::string script = SRT::DecodeScript(raw.toStdString());
    const std::string srt = SRT::FromAss(script);

    // CR, LF and CRLF all end lines, so no CR ever reaches a cue.
    QCOMPARE(srt.find('\r'), std::string::npos);
    if (path.endsWith(".ssa") || utf16) {
        QVERIFY2(!srt.empty(), "no cues");
    }
    if (!srt.empty()) {
        QVERIFY(srt.starts_with("1\n"));
        QVERIFY(srt.ends_with("\n"));
    }
    // A cue comes only from a line that holds the type word.
    std::size_t lines = 0;
    for (auto at = script.find("Dialogue: "); at != std::string::npos;
         at = script.find("Dialogue: ", at + 1)) {
        ++lines;
    }
    std::size_t cues = 0;
    for (auto at = srt.find(" --> "); at != std::string::npos; at = srt.find(" --> ", at + 1)) {
        ++cues;
    }
    QVERIFY2(cues <= lines,
             qPrintable(QStringLiteral("%1 cues from %2 lines").arg(cues).arg(lines)));
}

QTEST_APPLESS_MAIN(TestConversionCorpus)
#include "test_conversion_corpus.moc"
