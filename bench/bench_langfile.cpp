// Language texts: parsing a file the size of a full language file, and the look-ups that
// the reminder pass and the occurrence engine make for every row.
#include "platform/Gbk.h"
#include "platform/LangFile.h"

#include <benchmark/benchmark.h>

namespace
{

// 40 window sections of 60 keys and a Misc section of 120 keys, about the size of a
// language file that covers every window.
QByteArray languageFile()
{
    QString text;
    for (int s = 0; s < 40; ++s) {
        text += QStringLiteral("[Form%1]\n").arg(s);
        for (int k = 0; k < 60; ++k)
            text += QStringLiteral("Component%1.C=窗口 %2 的第 %1 个控件*|*第二行\n").arg(k).arg(s);
    }
    text += QStringLiteral("[Misc]\n");
    for (int k = 0; k < 120; ++k)
        text += QStringLiteral("Key%1=第 %1 条消息文字\n").arg(k);
    return tessarin::toGbk(text);
}

void BM_ParseLanguageFile(benchmark::State &state)
{
    const QByteArray bytes = languageFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(tessarin::LangFile::parse(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseLanguageFile);

void BM_LookUpText(benchmark::State &state)
{
    const tessarin::LangFile file = tessarin::LangFile::parse(languageFile());
    const QString section = QStringLiteral("MISC");
    const QString key = QStringLiteral("key77");
    for (auto _ : state)
        benchmark::DoNotOptimize(file.text(section, key));
}
BENCHMARK(BM_LookUpText);

} // namespace

BENCHMARK_MAIN();
