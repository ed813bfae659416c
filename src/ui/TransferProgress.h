// What the windows show around a file import or export: a progress dialog fed by the
// engine's progress callback, and the summary box after an import.
#pragma once

#include <QProgressDialog>
#include <functional>

namespace tessarin
{

// A modal progress dialog captioned with the language text of "Importing"; it cannot be
// cancelled (an import either completes or leaves the data as it was). Hidden until the
// work takes a moment.
class TransferProgress
{
public:
    explicit TransferProgress(QWidget *parent);
    // The callback to hand to the engine: (done, total).
    std::function<void(int done, int total)> callback();

private:
    QProgressDialog m_dialog;
};

// The language text of "ImportSummary" with the four counts, shown in an information box.
QString ImportSummaryText(int added, int merged, int skipped, int simplified);
void ShowImportSummary(int added, int merged, int skipped, int simplified);

} // namespace tessarin
