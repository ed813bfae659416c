/*
 * Runs a three-step wizard that imports address cards from a delimited text file into the address
 * book. The first page picks the file and previews its decoded lines, and the second only explains
 * the next step. The third builds a map from source columns to card field titles in the shared
 * AddrMap table; the map is shown in an editable grid and can be saved to or read from template
 * files. Next moves through the pages, and on the last page it starts StartImp. StartImp saves the
 * book, reads the whole file, imports every line through the map and closes the dialog.
 */
#include "addressbook/windows/AddrImp.h"

#include "addressbook/AddrCsv.h"
#include "addressbook/AddrImport.h"
#include "addressbook/TableFile.h"
#include "platform/LangFile.h"
#include "storage/TableModel.h"
#include "storage/datamod.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Lines of the file shown in the preview; the import reads them all.
constexpr int kPreviewLines = 500;

// The pick list of the target column: every card field title.
class TitleDelegate : public QStyledItemDelegate
{
public:
    TitleDelegate(const QStringList &titles, QObject *parent) : QStyledItemDelegate(parent), m_titles(titles)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The combo is editable, so a title that is not in the list can still be typed.
        auto *box = new QComboBox(parent);
        box->addItems(m_titles);
        box->setEditable(true);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    QStringList m_titles;
};

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TAddrImpFrm::TAddrImpFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("AddrImpFrm"));
    setWindowTitle(QStringLiteral("地址簿导入"));
    FormCreate();
}

void TAddrImpFrm::FormCreate()
{
    // If the columns cannot be read, the failure is shown and the wizard goes on with whatever
    // m_columns holds.
    if (Status s = ReadUserAddrColumns(dm(), &m_columns); !s)
        ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *fileLabel = new QLabel(QStringLiteral("请指定要导入的通讯录文件"), TabSheet1);
    fileLabel->setObjectName(QStringLiteral("Label1"));
    ImpFileName = new QLineEdit(TabSheet1);
    ImpFileName->setObjectName(QStringLiteral("ImpFileName"));
    btnBrowse = button(TabSheet1, "btnBrowse", "浏览");
    Memo1 = new QPlainTextEdit(TabSheet1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    lbEncoding = new QLabel(TabSheet1);
    lbEncoding->setObjectName(QStringLiteral("outEncoding"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(ImpFileName);
    fileRow->addWidget(btnBrowse);
    auto *page1 = new QVBoxLayout(TabSheet1);
    page1->addWidget(fileLabel);
    page1->addLayout(fileRow);
    page1->addWidget(lbEncoding);
    page1->addWidget(Memo1);

    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *explain = new QLabel(
        QStringLiteral(
            "　　下一步将首先自动生成导入模板的字段对照表，如果有空白或不正确的，请手工调整。"
            "如果要使用已有的导入模板，请点击“读入模板”，如果要保存当前的对照表，请点击“保存模板”。"),
        TabSheet2);
    explain->setObjectName(QStringLiteral("Label2"));
    explain->setWordWrap(true);
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->addWidget(explain);
    page2->addStretch();

    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto *mapLabel = new QLabel(QStringLiteral("导入字段对照表"), TabSheet3);
    mapLabel->setObjectName(QStringLiteral("Label3"));
    ImpGrid = new QTableView(TabSheet3);
    ImpGrid->setObjectName(QStringLiteral("ImpGrid"));
    // The grid edits dm().AddrMap directly, so the map that is built, read or typed here is the
    // one StartImp reads.
    auto *model = new TableModel(&dm().AddrMap, ImpGrid);
    model->setColumns({QStringLiteral("SrcName"), QStringLiteral("TagName"), QStringLiteral("No")});
    model->setTitle(QStringLiteral("SrcName"), QStringLiteral("源字段名"));
    model->setTitle(QStringLiteral("TagName"), QStringLiteral("目标字段"));
    model->setEditable(true);
    ImpGrid->setModel(model);
    QStringList titles;
    for (const AddrColumn &c : std::as_const(m_columns))
        titles << c.title;
    // Only the target column, column 1, offers the card field titles.
    ImpGrid->setItemDelegateForColumn(1, new TitleDelegate(titles, ImpGrid));
    ImpGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    btnReadTemp = button(TabSheet3, "btnReadTemp", "读入模板");
    btnSaveTemp = button(TabSheet3, "btnSaveTemp", "保存模板");
    PrgBar = new QProgressBar(TabSheet3);
    PrgBar->setObjectName(QStringLiteral("PrgBar"));
    PrgBar->setValue(0);
    auto *tempRow = new QHBoxLayout;
    tempRow->addWidget(btnReadTemp);
    tempRow->addWidget(btnSaveTemp);
    tempRow->addWidget(PrgBar, 1);
    auto *page3 = new QVBoxLayout(TabSheet3);
    page3->addWidget(mapLabel);
    page3->addWidget(ImpGrid);
    page3->addLayout(tempRow);

    PageControl1->addWidget(TabSheet1);
    PageControl1->addWidget(TabSheet2);
    PageControl1->addWidget(TabSheet3);

    btnLast = button(this, "btnLast", "上一步");
    btnNext = button(this, "btnNext", "下一步");
    btnCancel = button(this, "btnCancel", "取消");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLast);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    resize(620, 460);

    connect(ImpFileName, &QLineEdit::textChanged, this, &TAddrImpFrm::ImpFileNameChange);
    connect(btnBrowse, &QPushButton::clicked, this, &TAddrImpFrm::btnBrowseClick);
    connect(btnNext, &QPushButton::clicked, this, &TAddrImpFrm::btnNextClick);
    connect(btnLast, &QPushButton::clicked, this, &TAddrImpFrm::btnLastClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReadTemp, &QPushButton::clicked, this, &TAddrImpFrm::btnReadTempClick);
    connect(btnSaveTemp, &QPushButton::clicked, this, &TAddrImpFrm::btnSaveTempClick);
    showPage(0);
    ImpFileNameChange();
}

void TAddrImpFrm::ImpFileNameChange()
{
    // Next is enabled only while the name points to an existing file.
    btnNext->setEnabled(QFileInfo(ImpFileName->text()).isFile());
}

void TAddrImpFrm::preview()
{
    Memo1->clear();
    lbEncoding->clear();
    CsvText text;
    // A missing or unreadable file leaves the preview empty.
    if (!QFileInfo(ImpFileName->text()).isFile() || !ReadCsvFile(ImpFileName->text(), &text)) return;
    QStringList shown;
    QString line;
    for (qsizetype i = 0; i < text.lines.size() && i < kPreviewLines; ++i)
        shown << (DecodeCsvLine(text, i, &line) ? line : QStringLiteral("…"));
    Memo1->setPlainText(shown.join(u'\n'));
    lbEncoding->setText(GetLangStr(QStringLiteral("ImpEncoding")).arg(text.encoding));
}

void TAddrImpFrm::btnBrowseClick()
{
    const QString file = AskOpenFile(ImpFileName->text(), GetLangStr(QStringLiteral("SpecifyImpFileName")),
                                     GetLangStr(QStringLiteral("TextFile")), QStringLiteral("csv"));
    if (file.isEmpty()) return;
    ImpFileName->setText(file);
    preview();
}

void TAddrImpFrm::showPage(int index)
{
    PageControl1->setCurrentIndex(index);
    btnLast->setEnabled(index > 0);
    // On the last page the Next button shows the import caption.
    btnNext->setText(GetLangStr(index == 2 ? QStringLiteral("Import") : QStringLiteral("Next")));
    // Each time the third page is shown, the map is rebuilt from the file's header. Changes made
    // on that page are therefore replaced when the user goes back and then forward again.
    if (index == 2) TabSheet3Show();
    if (index == 0) {
        ImpFileNameChange();
        preview();
    }
}

void TAddrImpFrm::btnNextClick()
{
    if (PageControl1->currentIndex() == 2) {
        // Next is disabled before importing, so a second click cannot start another import.
        btnNext->setEnabled(false);
        StartImp();
        return;
    }
    showPage(PageControl1->currentIndex() + 1);
}

void TAddrImpFrm::btnLastClick()
{
    // Back never goes below the first page.
    showPage(std::max(0, PageControl1->currentIndex() - 1));
}

void TAddrImpFrm::TabSheet3Show()
{
    // Next stays disabled until the map is built, so a missing or unreadable file leaves it off.
    btnNext->setEnabled(false);
    CsvText text;
    QString header;
    if (!QFileInfo(ImpFileName->text()).isFile()) return;
    if (Status s = ReadCsvFile(ImpFileName->text(), &text); !s) {
        ShowMsg(s.message());
        return;
    }
    // The header comes from the first line of the file.
    if (!text.lines.isEmpty())
        if (Status s = DecodeCsvLine(text, 0, &header); !s) {
            ShowMsg(s.message());
            return;
        }
    WriteAddrMap(dm().AddrMap, BuildAddrMap(header, m_columns));
    btnNext->setEnabled(true);
}

QString TAddrImpFrm::askTemplate()
{
    return AskOpenFile(GetLangStr(QStringLiteral("AddrImpTemp")),
                       GetLangStr(QStringLiteral("SpecifyImpTemp")),
                       GetLangStr(QStringLiteral("TemplateFile")), QStringLiteral("iat"));
}

void TAddrImpFrm::btnSaveTempClick()
{
    QString path = askTemplate();
    if (path.isEmpty()) return;
    // A name without a suffix gets ".iat".
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".iat");
    if (Status s = SaveTableFile(dm().AddrMap, path); !s) ShowFailure(QStringLiteral("SaveFailed"), s);
}

void TAddrImpFrm::btnReadTempClick()
{
    const QString path = askTemplate();
    if (path.isEmpty()) return;
    if (Status s = ReadTableFile(dm().AddrMap, path); !s) ShowFailure(QStringLiteral("ArchiveUnreadable"), s);
}

void TAddrImpFrm::StartImp()
{
    TDataSet &book = dm().AddrBook;
    // The book is saved first; if that fails, the wizard closes without importing.
    if (Status s = dm().AddrBook.SaveTable(); !s) {
        ShowFailure(QStringLiteral("SaveFailed"), s);
        reject();
        return;
    }
    CsvText text;
    if (Status s = ReadCsvFile(ImpFileName->text(), &text); !s) {
        ShowMsg(s.message());
        reject();
        return;
    }
    // The targets follow the map rows as they stand now in AddrMap, including edits and a read
    // template.
    const QStringList targets = ImportTargets(ReadAddrMap(dm().AddrMap), m_columns);
    // Both bars count lines of the file, so their maximum is the total line count.
    PrgBar->setMaximum(int(text.lines.size()));
    if (QProgressBar *bar = MainProgressBar()) bar->setMaximum(int(text.lines.size()));
    AddrImportResult result;
    Status imported;
    {
        // The grids follow once, after the import, not after every card.
        const QSignalBlocker block(&book);
        imported = ImportAddrLines(book, text, targets, &result, [this](int line, int) {
            if (line % 256 != 1) return;
            PrgBar->setValue(line);
            ShowProgress(QString(), line);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    // Runs after the blocker has gone out of scope, so its notifications reach the views.
    book.Refresh();
    ShowProgress(QString(), 0);
    // A stopped import reports how many cards were added before it stopped, together with the
    // reason. The dialog is accepted in either case.
    if (!imported)
        ShowMsg(GetLangStr(QStringLiteral("ImpStopped")).arg(result.added) + QStringLiteral("\n") +
                imported.message());
    accept();
}

} // namespace tessarin
