// The paint time of one confetti frame at the busiest moment, on a canvas of the onboarding window's size.
#include "onboarding/burst.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_BurstFrame(benchmark::State &state)
{
    QImage canvas(720, 540, QImage::Format_ARGB32_Premultiplied);
    onboarding::Burst::pieces(); // drawn once per process, outside the measurement
    for (auto _ : state) {
        QPainter painter(&canvas);
        onboarding::Burst::paintFrame(painter, canvas.size(), QPointF(0.5, 0.38), 0.45);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_BurstFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
