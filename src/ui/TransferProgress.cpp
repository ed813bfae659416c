/*
 * Wraps a QProgressDialog whose range and value follow the engine's callback, and formats the four
 * import counts into the language's summary box.
 */
#include "ui/TransferProgress.h"

#include "platform/LangFile.h"
#include "ui/Messages.h"

namespace tessarin
{

TransferProgress::TransferProgress(QWidget *parent) : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("TransferProgress"));
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setLabelText(GetLangStr(QStringLiteral("Importing")));
    m_dialog.setCancelButton(nullptr);
    // The dialog appears only if the work is still running after 500 ms; auto-close hides it once
    // the value reaches the maximum.
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoClose(true);
}

std::function<void(int, int)> TransferProgress::callback()
{
    // The lambda captures this, so the callback must not be called after this object is gone.
    return [this](int done, int total) {
        m_dialog.setMaximum(total);
        m_dialog.setValue(done);
    };
}

QString ImportSummaryText(int added, int merged, int skipped, int simplified)
{
    return GetLangStr(QStringLiteral("ImportSummary")).arg(added).arg(merged).arg(skipped).arg(simplified);
}

void ShowImportSummary(int added, int merged, int skipped, int simplified)
{
    ShowMsg(ImportSummaryText(added, merged, skipped, simplified));
}

} // namespace tessarin
