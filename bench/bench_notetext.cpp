// Full-text search of note bodies: 5,000 notes of 20 KB of mixed Chinese and English text
// in the text index, searched for a common and a rare Chinese word, one Chinese character,
// an English word and two words at once. Each search is printed in milliseconds beside the
// target of 20 ms; so is the sentence of the first 20 hits, which the search window shows.
#include "BenchSupport.h"
#include "notebook/NoteTextIndex.h"
#include "notebook/NoteTextTokens.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace tessarin;

namespace
{

constexpr int kNotes = 5000;
constexpr int kNoteBytes = 20 * 1024;
constexpr double kTargetMs = 20;

// Characters and words of ordinary Chinese prose; words are drawn with Zipf's law, as in
// real text, so that a few words occur in every note and most in few.
const QString kChars = QStringLiteral(
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而"
    "方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好"
    "应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向"
    "道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特"
    "件"
    "长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南"
    "给"
    "色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清美再采转更单风切打白"
    "教"
    "速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石"
    "记"
    "需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般"
    "史"
    "感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状"
    "育"
    "厂京识适属圆包火住调满县局照参红细引听该铁价严");
// About one token in twelve is one of these words, with a space on each side.
const char *const kEnglish[] = {"meeting", "report",  "project",  "budget",   "travel", "family", "doctor",
                                "invoice", "holiday", "contract", "schedule", "garden", "recipe", "review"};

// The fixed seed 29 makes the same word list on every run. 70% of the words have two characters
// and the rest three or four, since bounded(3, 5) yields 3 or 4. Repeats are not removed.
struct Corpus {
    QStringList words;
    std::vector<double> cumulative; // Zipf weights, summed

    Corpus()
    {
        QRandomGenerator random(29);
        while (words.size() < 8000) {
            const int length = random.bounded(10) < 7 ? 2 : random.bounded(3, 5);
            QString word;
            for (int i = 0; i < length; ++i)
                word += kChars.at(random.bounded(int(kChars.size())));
            words << word;
        }
        // Word rank r weighs 1/r, and each entry is the running sum. The last entry is about 9.56
        // for 8,000 words, so the first word is drawn about one time in ten.
        double sum = 0;
        for (int rank = 1; rank <= words.size(); ++rank)
            cumulative.push_back(sum += 1.0 / rank);
    }

    // Picks a point uniformly below the total weight and takes the first running sum not below it.
    // For example, at = 1.2 lies past cumulative[0] = 1 but not past cumulative[1] = 1.5, so the
    // second word is drawn.
    QString word(QRandomGenerator &random) const
    {
        const double at = random.generateDouble() * cumulative.back();
        const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), at);
        return words.at(qsizetype(it - cumulative.begin()));
    }

    // A line is 20 sentences of 6 to 15 tokens each. A sentence ends with a comma one time in
    // three and otherwise with a full stop. The size is checked only after each whole line, so a
    // note ends somewhat past 20 KB of UTF-8.
    QString note(QRandomGenerator &random) const
    {
        QString text;
        while (text.toUtf8().size() < kNoteBytes) {
            for (int sentence = 0; sentence < 20; ++sentence) {
                const int length = random.bounded(6, 16);
                for (int i = 0; i < length; ++i) {
                    if (random.bounded(12) == 0)
                        text +=
                            u' ' + QLatin1String(kEnglish[random.bounded(int(std::size(kEnglish)))]) + u' ';
                    else
                        text += word(random);
                }
                text += random.bounded(3) == 0 ? QStringLiteral("，") : QStringLiteral("。");
            }
            text += u'\n';
        }
        return text;
    }
};

// Member order matters: dir is created before index opens a file in it. Corpus is only read after
// construction.
struct Index {
    QTemporaryDir dir;
    NoteTextIndex index;
    Corpus corpus;

    // The fixed seed 2026 gives the same 5,000 note texts on every run. Ids run from 1 to 5,000,
    // and each is stored with an empty second argument.
    Index()
    {
        bench::must(index.open(dir.path() + QStringLiteral("/BenchNoteText.idx")));
        QRandomGenerator random(2026);
        std::fprintf(stderr, "indexing %d notes of %d KB...\n", kNotes, kNoteBytes / 1024);
        for (int id = 1; id <= kNotes; ++id)
            bench::must(index.put(id, QString(), corpus.note(random)));
    }
};

// Built on the first call, which main makes before registering anything, so indexing is never
// timed.
Index &shared()
{
    static Index index;
    return index;
}

// hits records the count from the last iteration. When sentences is set, each search also builds
// the matching sentence for up to 20 of its hits.
void search(benchmark::State &state, const QString &typed, bool sentences)
{
    Index &data = shared();
    qsizetype found = 0;
    for (auto _ : state) {
        QList<qint64> ids;
        bench::must(data.index.search(typed, &ids));
        found = ids.size();
        if (sentences) {
            // The bound of 20 falls back to the hit count when a search finds fewer.
            for (qsizetype i = 0; i < std::min<qsizetype>(20, ids.size()); ++i)
                benchmark::DoNotOptimize(matchingSentence(data.index.text(ids[i]), typed));
        }
    }
    state.counters["hits"] = double(found);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Corpus &corpus = shared().corpus;
    // Rank 21 carries weight 1/21, about 0.5% of all drawn words. Rank 6,001 carries 1/6001, which
    // makes it rare.
    const QString common = corpus.words.at(20);
    const QString rare = corpus.words.at(6000);
    // A single character, the one at position 100 of kChars.
    const QString character = kChars.mid(100, 1);
    benchmark::RegisterBenchmark("search/common_chinese_word", search, common, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/rare_chinese_word", search, rare, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/one_character", search, character, false)
        ->Unit(benchmark::kMillisecond);
    // Typed with a capital letter, while the corpus holds it in lower case.
    benchmark::RegisterBenchmark("search/english_word", search, QStringLiteral("Budget"), false)
        ->Unit(benchmark::kMillisecond);
    // The rare word and an English word, separated by a space.
    benchmark::RegisterBenchmark("search/two_words", search, rare + QStringLiteral(" travel"), false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("search/common_word_with_20_sentences", search, common, true)
        ->Unit(benchmark::kMillisecond);
    // All registrations come before Initialize, which then applies any command-line filter to
    // them.
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nfull-text search over %d notes of %d KB (target %.0f ms per search):\n", kNotes,
                kNoteBytes / 1024, kTargetMs);
    for (const auto &[name, times] : reporter.ms)
        std::printf("  %-40s %8.2f ms  (target %.0f ms)\n", name.c_str(), times.first, kTargetMs);
    benchmark::Shutdown();
    return 0;
}
