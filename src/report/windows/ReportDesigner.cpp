/*
 * A dialog for editing a copy of a report layout: its title, footer, orientation, fonts for four
 * parts and the table's columns. The column grid is rebuilt from m_layout.columns by showColumns,
 * and its edits stay in cell widgets until readColumns copies them back. For that reason each add,
 * delete or move reads the grid first, changes the list, then rebuilds it. Font edits go straight
 * into the layout. Title, footer and orientation are gathered by layout(), which preview and save
 * both use. Saving writes the layout to the file named by the name field and closes the dialog
 * with that path kept.
 */
#include "report/windows/ReportDesigner.h"

#include "platform/LangFile.h"
#include "report/LayoutFolder.h"
#include "report/windows/ReportPreview.h"
#include "report/windows/RunReport.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessarin::report
{

namespace
{

// The language-file section for this dialog's texts; it matches the object name set in the
// constructor.
const QString kSection = QStringLiteral("ReportDesignFrm");
// Indices of the grid's four columns, in display order.
enum GridColumn { CaptionColumn, FieldColumn, WidthColumn, AlignColumn };

QString sectionText(const char *key, const char *fallback)
{
    // An empty translation falls back to the built-in English text.
    const QString text = GetLangStr(kSection, QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

int alignIndex(Qt::Alignment align)
{
    // Combo index 0 is left, 1 centre and 2 right; centre is tested first, and any alignment that
    // is neither centre nor right counts as left.
    if (align & Qt::AlignHCenter) return 1;
    if (align & Qt::AlignRight) return 2;
    return 0;
}

Qt::Alignment alignOf(int index)
{
    // Any other index, such as -1 with no selection, gives left.
    return index == 1 ? Qt::AlignHCenter : index == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    QPushButton *b = namedControl<QPushButton>(parent, name);
    b->setText(QString::fromLatin1(text));
    return b;
}

QLabel *labelFor(QWidget *parent, QWidget *buddy, const char *text)
{
    // The buddy lets the label's mnemonic move focus to its field.
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TReportDesignFrm::TReportDesignFrm(const ReportLayout &layout, const ReportRequest &request, QWidget *parent)
    : TaForm(parent), m_layout(layout), m_request(request)
{
    setObjectName(QStringLiteral("ReportDesignFrm"));
    setWindowTitle(QStringLiteral("Report designer"));
    // The controls are built before ApplyLanguage and translateGrid run on them.
    buildControls();
    ApplyLanguage(this);
    translateGrid();

    // The shown name comes from the layout file's base name, then the request's name, then the
    // layout's own name. A file named Sales.v2.rpt shows as "Sales.v2".
    const QString chosen = QFileInfo(request.layoutPath).completeBaseName();
    edtName->setText(chosen.isEmpty() ? (request.name.isEmpty() ? layout.name : request.name) : chosen);
    edtTitle->setText(m_layout.title);
    edtFooter->setText(m_layout.footer);
    (m_layout.orientation == QPageLayout::Landscape ? rbLandscape : rbPortrait)->setChecked(true);
    showColumns();
    // The font controls are first filled for the title (combo index 0), before their change
    // signals are connected.
    cbFontOfChange();

    connect(btnAddCol, &QPushButton::clicked, this, &TReportDesignFrm::btnAddColClick);
    connect(btnDelCol, &QPushButton::clicked, this, &TReportDesignFrm::btnDelColClick);
    connect(btnColUp, &QPushButton::clicked, this, &TReportDesignFrm::btnColUpClick);
    connect(btnColDown, &QPushButton::clicked, this, &TReportDesignFrm::btnColDownClick);
    connect(btnPreview, &QPushButton::clicked, this, &TReportDesignFrm::btnPreviewClick);
    connect(btnSave, &QPushButton::clicked, this, &TReportDesignFrm::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbFontOf, &QComboBox::currentIndexChanged, this, &TReportDesignFrm::cbFontOfChange);
    connect(cbFontName, &QFontComboBox::currentFontChanged, this, &TReportDesignFrm::FontControlsChange);
    connect(edtFontSize, &QSpinBox::valueChanged, this, &TReportDesignFrm::FontControlsChange);
    connect(cbBold, &QCheckBox::toggled, this, &TReportDesignFrm::FontControlsChange);
    connect(cbItalic, &QCheckBox::toggled, this, &TReportDesignFrm::FontControlsChange);
    resize(760, 560);
}

void TReportDesignFrm::buildControls()
{
    edtName = namedControl<QLineEdit>(this, "edtName");
    edtTitle = namedControl<QLineEdit>(this, "edtTitle");
    edtFooter = namedControl<QLineEdit>(this, "edtFooter");
    auto *form = new QFormLayout;
    form->addRow(labelFor(this, edtName, "Layout name"), edtName);
    form->addRow(labelFor(this, edtTitle, "Title"), edtTitle);
    form->addRow(labelFor(this, edtFooter, "Footer"), edtFooter);

    auto *gbPage = namedControl<QGroupBox>(this, "gbPage");
    gbPage->setTitle(QStringLiteral("Page"));
    rbPortrait = namedControl<QRadioButton>(gbPage, "rbPortrait");
    rbPortrait->setText(QStringLiteral("Portrait"));
    rbLandscape = namedControl<QRadioButton>(gbPage, "rbLandscape");
    rbLandscape->setText(QStringLiteral("Landscape"));
    auto *pageRow = new QHBoxLayout(gbPage);
    pageRow->addWidget(rbPortrait);
    pageRow->addWidget(rbLandscape);
    pageRow->addStretch();

    auto *gbFont = namedControl<QGroupBox>(this, "gbFont");
    gbFont->setTitle(QStringLiteral("Fonts"));
    cbFontOf = namedControl<QComboBox>(gbFont, "cbFontOf");
    cbFontOf->addItems({QStringLiteral("Title"), QStringLiteral("Column captions"), QStringLiteral("Records"),
                        QStringLiteral("Footer")});
    cbFontName = namedControl<QFontComboBox>(gbFont, "cbFontName");
    edtFontSize = namedControl<QSpinBox>(gbFont, "edtFontSize");
    // A stored size outside 4–144 is clamped when shown; m_showingFont keeps that clamped value
    // out of the layout until the user edits it.
    edtFontSize->setRange(4, 144);
    cbBold = namedControl<QCheckBox>(gbFont, "cbBold");
    cbBold->setText(QStringLiteral("Bold"));
    cbItalic = namedControl<QCheckBox>(gbFont, "cbItalic");
    cbItalic->setText(QStringLiteral("Italic"));
    auto *fontRow = new QHBoxLayout(gbFont);
    fontRow->addWidget(cbFontOf);
    fontRow->addWidget(cbFontName, 1);
    fontRow->addWidget(edtFontSize);
    fontRow->addWidget(cbBold);
    fontRow->addWidget(cbItalic);

    auto *gbColumns = namedControl<QGroupBox>(this, "gbColumns");
    gbColumns->setTitle(QStringLiteral("Columns"));
    ColGrid = namedControl<QTableWidget>(gbColumns, "ColGrid");
    ColGrid->setColumnCount(4);
    ColGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ColGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Caption and field share the spare width; width and alignment keep their default sizes.
    ColGrid->horizontalHeader()->setSectionResizeMode(CaptionColumn, QHeaderView::Stretch);
    ColGrid->horizontalHeader()->setSectionResizeMode(FieldColumn, QHeaderView::Stretch);
    btnAddCol = button(gbColumns, "btnAddCol", "Add");
    btnDelCol = button(gbColumns, "btnDelCol", "Delete");
    btnColUp = button(gbColumns, "btnColUp", "Up");
    btnColDown = button(gbColumns, "btnColDown", "Down");
    auto *columnButtons = new QVBoxLayout;
    for (QPushButton *b : {btnAddCol, btnDelCol, btnColUp, btnColDown})
        columnButtons->addWidget(b);
    columnButtons->addStretch();
    auto *columnRow = new QHBoxLayout(gbColumns);
    columnRow->addWidget(ColGrid, 1);
    columnRow->addLayout(columnButtons);

    btnPreview = button(this, "btnPreview", "Preview");
    btnSave = button(this, "btnSave", "Save");
    btnCancel = button(this, "btnCancel", "Cancel");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnPreview);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(gbPage);
    main->addWidget(gbFont);
    main->addWidget(gbColumns, 1);
    main->addLayout(buttons);
}

void TReportDesignFrm::translateGrid()
{
    ColGrid->setHorizontalHeaderLabels(
        {sectionText("colCaption", "Caption"), sectionText("colField", "Field"),
         sectionText("colWidth", "Width (mm)"), sectionText("colAlign", "Alignment")});
}

void TReportDesignFrm::showColumns()
{
    // Without request data the field lists are empty, and each combo holds only its column's own
    // field.
    const QStringList fields = m_request.data ? ReportData(*m_request.data).fieldNames() : QStringList();
    const QStringList aligns{sectionText("alignLeft", "Left"), sectionText("alignCenter", "Centre"),
                             sectionText("alignRight", "Right")};
    // Clearing to zero rows first drops the old rows and their cell widgets before the rows are
    // rebuilt.
    ColGrid->setRowCount(0);
    ColGrid->setRowCount(int(m_layout.columns.size()));
    for (int row = 0; row < m_layout.columns.size(); ++row) {
        const ReportColumn &c = m_layout.columns[row];
        ColGrid->setItem(row, CaptionColumn, new QTableWidgetItem(c.caption));
        auto *field = new QComboBox(ColGrid);
        field->addItems(fields);
        // Matching ignores case, so "Amount" against a data field "amount" picks the data's
        // spelling, and that spelling is what readColumns stores. A field not in the data is added
        // so that it survives the read-back.
        if (field->findText(c.field, Qt::MatchFixedString) < 0) field->addItem(c.field);
        field->setCurrentIndex(field->findText(c.field, Qt::MatchFixedString));
        ColGrid->setCellWidget(row, FieldColumn, field);
        auto *width = new QDoubleSpinBox(ColGrid);
        // Widths are in mm, 1 to 500 with one decimal; stored widths outside this range are
        // clamped.
        width->setRange(1, 500);
        width->setDecimals(1);
        width->setValue(c.width);
        ColGrid->setCellWidget(row, WidthColumn, width);
        auto *align = new QComboBox(ColGrid);
        align->addItems(aligns);
        align->setCurrentIndex(alignIndex(c.align));
        ColGrid->setCellWidget(row, AlignColumn, align);
    }
}

void TReportDesignFrm::readColumns()
{
    // The static_casts rely on showColumns having put exactly these widget types into every row.
    for (int row = 0; row < ColGrid->rowCount() && row < m_layout.columns.size(); ++row) {
        ReportColumn &c = m_layout.columns[row];
        const QTableWidgetItem *caption = ColGrid->item(row, CaptionColumn);
        c.caption = caption ? caption->text() : QString();
        c.field = static_cast<QComboBox *>(ColGrid->cellWidget(row, FieldColumn))->currentText();
        c.width = static_cast<QDoubleSpinBox *>(ColGrid->cellWidget(row, WidthColumn))->value();
        c.align = alignOf(static_cast<QComboBox *>(ColGrid->cellWidget(row, AlignColumn))->currentIndex());
    }
}

ReportLayout TReportDesignFrm::layout()
{
    // The fonts are already up to date, since the font controls write into m_layout as they
    // change. The name field is not part of the layout; only saving uses it, for the path.
    readColumns();
    m_layout.title = edtTitle->text();
    m_layout.footer = edtFooter->text();
    m_layout.orientation = rbLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return m_layout;
}

ReportFont *TReportDesignFrm::chosenFont()
{
    // Combo indices are 0 title, 1 captions, 3 footer; 2 and any other index, including -1, mean
    // records.
    switch (cbFontOf->currentIndex()) {
    case 0:
        return &m_layout.titleFont;
    case 1:
        return &m_layout.headerFont;
    case 3:
        return &m_layout.footerFont;
    default:
        return &m_layout.recordFont;
    }
}

void TReportDesignFrm::cbFontOfChange()
{
    const ReportFont *font = chosenFont();
    // Without the flag, each setter below would fire FontControlsChange and write the previous
    // part's remaining control values into the newly chosen font.
    m_showingFont = true;
    cbFontName->setCurrentFont(QFont(font->family));
    // A fractional size is truncated to whole points.
    edtFontSize->setValue(int(font->size));
    cbBold->setChecked(font->bold);
    cbItalic->setChecked(font->italic);
    m_showingFont = false;
}

void TReportDesignFrm::FontControlsChange()
{
    if (m_showingFont) return;
    // Any one control change copies all four controls into the chosen font.
    ReportFont *font = chosenFont();
    const ReportFont before = *font;
    font->family = cbFontName->currentFont().family();
    font->size = edtFontSize->value();
    font->bold = cbBold->isChecked();
    font->italic = cbItalic->isChecked();
    // The record font is also the font of the record's free objects that shared it.
    if (font == &m_layout.recordFont) {
        for (ReportObject &o : m_layout.recordObjects) {
            // Objects whose family and size both equal the old record font follow the change,
            // while their bold and italic stay. With a record font of Arial 10 changed to 12, an
            // Arial 10 object becomes Arial 12 and an Arial 8 one stays as it is.
            if (o.font.family == before.family && o.font.size == before.size) {
                o.font.family = font->family;
                o.font.size = font->size;
            }
        }
    }
}

void TReportDesignFrm::btnAddColClick()
{
    // Reading first keeps unsaved grid edits, which showColumns would otherwise discard when it
    // rebuilds.
    readColumns();
    ReportColumn column;
    // A new column takes the first data field as both field and caption; without data both are
    // empty.
    if (m_request.data && m_request.data->Fields().size() > 0)
        column.field = m_request.data->Fields().first().name;
    column.caption = column.field;
    m_layout.columns.append(column);
    showColumns();
    ColGrid->selectRow(int(m_layout.columns.size()) - 1);
}

void TReportDesignFrm::btnDelColClick()
{
    const int row = ColGrid->currentRow();
    // With no selected row, nothing happens.
    if (row < 0 || row >= m_layout.columns.size()) return;
    readColumns();
    m_layout.columns.removeAt(row);
    showColumns();
    // The same row index is selected again, or the new last row; with no columns left this passes
    // -1.
    ColGrid->selectRow(qMin(row, int(m_layout.columns.size()) - 1));
}

void TReportDesignFrm::moveColumn(int by)
{
    const int row = ColGrid->currentRow();
    const int to = row + by;
    // Moving up from the first row or down from the last does nothing.
    if (row < 0 || to < 0 || to >= m_layout.columns.size()) return;
    readColumns();
    m_layout.columns.swapItemsAt(row, to);
    showColumns();
    ColGrid->selectRow(to);
}

void TReportDesignFrm::btnColUpClick()
{
    moveColumn(-1);
}

void TReportDesignFrm::btnColDownClick()
{
    moveColumn(1);
}

void TReportDesignFrm::btnPreviewClick()
{
    Report report;
    // The preview uses the current, unsaved edits.
    if (Status s = report.prepare(layout(), m_request); !s) {
        ShowMsg(s.message());
        return;
    }
    TReportPreviewFrm preview(report, this);
    execReportDialog(preview);
}

void TReportDesignFrm::btnSaveClick()
{
    const QString path = layoutPath(edtName->text());
    // An empty path means the name cannot make a file name.
    if (path.isEmpty()) {
        ShowMsg(GetLangStr(QStringLiteral("RptBadFileName")));
        return;
    }
    // An existing file is replaced only after the user confirms.
    if (QFileInfo::exists(path) &&
        !AskOkCancel(GetLangStr(QStringLiteral("RptOverwrite")).arg(edtName->text())))
        return;
    // The folder is created, if needed, before the file is written.
    if (Status s = ensureLayoutFolder(); !s) {
        ShowMsg(s.message());
        return;
    }
    if (Status s = saveLayoutFile(path, layout()); !s) {
        ShowMsg(s.message());
        return;
    }
    // The path is kept before accept so that whoever opened the dialog can learn which file was
    // written.
    m_savedPath = path;
    accept();
}

} // namespace tessarin::report
