// The cost of one refresh of every view, offscreen, beside the bare cost of writing the same
// fields' texts with Qt: the reference that shows what the refresh adds.
#include "shell/edit.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <benchmark/benchmark.h>

namespace {

// Not flips every bit, so every view changes and the signed field nests once.
void Refresh_AllViewsChange(benchmark::State& state)
{
    orlet::TfrmOrlet form;
    form.show();
    for (auto _ : state)
        form.btnNotClick();
    auto value = form.value();
    benchmark::DoNotOptimize(value);
}
BENCHMARK(Refresh_AllViewsChange);

// Reset on 0: the refresh finds every view current.
void Refresh_NothingChanges(benchmark::State& state)
{
    orlet::TfrmOrlet form;
    form.show();
    form.btnResetClick();
    for (auto _ : state)
        form.btnResetClick();
    auto value = form.value();
    benchmark::DoNotOptimize(value);
}
BENCHMARK(Refresh_NothingChanges);

// Reference: the same texts written straight into the same kind of fields.
void Reference_SetTexts(benchmark::State& state)
{
    orlet::TfrmOrlet form;
    form.show();
    std::int32_t v = 0;
    QLineEdit* fields[]
        = {form.edtHex, form.edtDecUnsigned, form.edtOct, form.edtBin, form.edtFloat, form.edtString};
    for (auto _ : state) {
        v = ~v;
        const std::string texts[]
            = {orlet::FormatHex(v, 8),  orlet::FormatUnsigned(v), orlet::FormatOct(v, 11),
               orlet::FormatBin(v, 32), orlet::FormatSingle(v),   orlet::FormatAscii(v)};
        for (int i = 0; i < 6; ++i)
            fields[i]->setText(QString::fromLatin1(texts[i].data(), qsizetype(texts[i].size())));
        for (int bit = 0; bit < 32; ++bit) {
            const QSignalBlocker quiet(form.boxes[bit]);
            form.boxes[bit]->setChecked(v & (1 << bit));
        }
    }
}
BENCHMARK(Reference_SetTexts);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
