// Recognition time with a warm engine, for a one-line region and a paragraph. Not run by ctest:
//   build-dir/tests/input/bench_screentext
#include "platform/linux/tesseractrecognizer.h"
#include "textimage.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Set by main before the benchmarks run; it points to a local of main, which outlives them.
platform::TesseractRecognizer *engine = nullptr;

void recognize(benchmark::State &state, const QImage &image)
{
    for (auto _ : state) {
        auto lines = engine->recognize(image);
        if (std::holds_alternative<platform::RecognitionFailure>(lines)) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("the engine did not start");
            break;
        }
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(lines);
    }
}

void oneLine(benchmark::State &state)
{
    // The image is drawn before recognize() enters its timed loop, so drawing it is not part of
    // the measured time.
    recognize(state, linesImage({QStringLiteral("Tiếng Việt có dấu: Đường phố Hà Nội rất đẹp")}));
}

void paragraph(benchmark::State &state)
{
    recognize(state, linesImage({
        QStringLiteral("Tavrenix reads the text inside a region of the screen that you drag,"),
        QStringLiteral("so that a preset can run on words that cannot be selected: a picture,"),
        QStringLiteral("a video frame or a dialog that does not let you copy its message."),
        QStringLiteral("Người dùng kéo một hình chữ nhật trên màn hình và chữ bên trong"),
        QStringLiteral("được nhận dạng bằng tiếng Anh và tiếng Việt, có đủ dấu thanh."),
        QStringLiteral("The recognised lines are joined from top to bottom, one per line."),
    }));
}

} // namespace

BENCHMARK(oneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(paragraph)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before QGuiApplication, which picks its platform plugin when constructed. A
    // platform the caller has set is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv.
    benchmark::Initialize(&argc, argv);
    platform::TesseractRecognizer recognizer;
    engine = &recognizer;
    // Load the engine before timing: the pipeline keeps it loaded between requests.
    recognizer.recognize(linesImage({QStringLiteral("warm")}));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
