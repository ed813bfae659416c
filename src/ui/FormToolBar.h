// The toolbar of a tool window. The window builds it inside itself and names it here; the
// main window then shows it in its own tool dock while the window is the active one and
// hides it while another is. The bar's actions stay children of the window, so the
// window's language section and its tests find them there; the bar goes with the window.
#pragma once

class QToolBar;
class QWidget;

namespace tessarin
{

void SetFormToolBar(QWidget *form, QToolBar *bar);
// The bar named for a window; null when it has none.
QToolBar *FormToolBar(const QWidget *form);

} // namespace tessarin
