// TReportDesignFrm: the designer of a layout: title, columns (caption, field, width and
// alignment), the fonts of title, captions, records and footer, the page orientation and
// the footer. It previews the edited layout over the request's data and saves it as a file
// of the layout folder, where the windows' drop-downs find it. Texts come from the
// language section "ReportDesignFrm".
#pragma once

#include "report/Report.h"
#include "ui/TaForm.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tessarin::report
{

class TReportDesignFrm : public TaForm
{
    Q_OBJECT
public:
    // `request` supplies the data and functions of the preview; it must outlive the window.
    TReportDesignFrm(const ReportLayout &layout, const ReportRequest &request, QWidget *parent = nullptr);

    // The layout as edited so far.
    ReportLayout layout();
    // The file the layout was saved to ("" until saved).
    const QString &savedPath() const { return m_savedPath; }

    QLineEdit *edtName;
    QLineEdit *edtTitle;
    QLineEdit *edtFooter;
    QRadioButton *rbPortrait;
    QRadioButton *rbLandscape;
    QComboBox *cbFontOf;
    QFontComboBox *cbFontName;
    QSpinBox *edtFontSize;
    QCheckBox *cbBold;
    QCheckBox *cbItalic;
    QTableWidget *ColGrid;
    QPushButton *btnAddCol;
    QPushButton *btnDelCol;
    QPushButton *btnColUp;
    QPushButton *btnColDown;
    QPushButton *btnPreview;
    QPushButton *btnSave;
    QPushButton *btnCancel;

public Q_SLOTS:
    void btnAddColClick();
    void btnDelColClick();
    void btnColUpClick();
    void btnColDownClick();
    void btnPreviewClick();
    void btnSaveClick();
    void cbFontOfChange();
    void FontControlsChange();

private:
    void buildControls();
    void translateGrid();
    void showColumns();
    void readColumns();
    void moveColumn(int by);
    ReportFont *chosenFont();

    ReportLayout m_layout;
    const ReportRequest &m_request;
    QString m_savedPath;
    bool m_showingFont = false;
};

} // namespace tessarin::report
