#include "shell/uVellum.h"

#include "calibration/CalibrationGrid.h"
#include "platform/MagnifierView.h"
#include "platform/TColor.h"
#include "window/SeriesPlot.h"
#include "window/uTimeInterval.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <fmt/format.h>

namespace {

const QSize kClientSize(1170, 703);
// How small the image area may get when the window is lower than the layout.
constexpr int kImageAreaMinHeight = 200;

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kPaleGreen(0xC0, 0xDC, 0xC0);
const QColor kYellow(0xFF, 0xFF, 0x00);

template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geo, const QColor& color)
{
    auto* p = Named(new QFrame(parent), name);
    p->setGeometry(geo);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, color);
    p->setPalette(pal);
    return p;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w = -1, int h = 17)
{
    auto* l = Named(new QLabel(text, parent), name);
    if (w < 0) w = l->sizeHint().width();
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QRect& geo)
{
    auto* b = Named(new QPushButton(text, parent), name);
    b->setGeometry(geo);
    return b;
}

} // namespace

/// Lets an undo step of the group's handler know the item chosen before the press (UndoHandlers.cpp).
void NoteIndexBeforePress(TRadioGroup* group);

namespace {

QAction* MakeAction(QMenu* menu, const char* name, const QString& text, bool enabled = true)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(enabled);
    return a;
}

QImage MakeBanner(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0x1F, 0x3A, 0x5F));
    g.setColorAt(1, QColor(0x6F, 0x9C, 0xC8));
    p.fillRect(img.rect(), g);
    // A stylised barogram trace across the banner.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE8, 0x4A, 0x3A), 2));
    QPolygonF trace;
    for (int x = 0; x <= size.width(); x += 6)
        trace << QPointF(x, size.height() * 0.62 + 9 * std::sin(x / 57.0) + 4 * std::sin(x / 13.0));
    p.drawPolyline(trace);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(16, 0, size.width() - 32, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Tracewise"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(16, 0, size.width() - 32, size.height()), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("drum charts into time series"));
    return img;
}

} // namespace

TForm1::TForm1(DialogService* dialogs, QWidget* parent)
    : QMainWindow(parent), OpenPictureDialog1(TFileDialog::Kind::Open, nullptr),
      OpenDialog1(TFileDialog::Kind::Open, nullptr), SaveDialog1(TFileDialog::Kind::Save, nullptr)
{
    setObjectName(QStringLiteral("Form1"));
    if (!dialogs) {
        ownDialogs_ = std::make_unique<QtDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    OpenPictureDialog1.SetService(dialogs_);
    OpenPictureDialog1.Filter = QStringLiteral(
        "All pictures|*.jpg;*.jpeg;*.JPG;*.JPEG;*.png;*.PNG;*.bmp;*.BMP;*.gif;*.GIF;*.tif;*.tiff;*.TIF;*.TIFF;*.webp|"
        "JPEG|*.jpg;*.jpeg;*.JPG;*.JPEG|PNG|*.png;*.PNG|Bitmaps|*.bmp;*.BMP|GIF|*.gif;*.GIF|TIFF|*.tif;*.tiff;*.TIF;*."
        "TIFF|"
        "All files|*");
    OpenPictureDialog1.Title = QStringLiteral("Open chart image");
    OpenDialog1.SetService(dialogs_);
    SaveDialog1.SetService(dialogs_);
    SaveDialog1.Filter = QStringLiteral("Comma-Separated Values|*.csv");
    OpenPictureDialog1.RememberAs = QStringLiteral("OpenPictureDialog1");
    OpenDialog1.RememberAs = QStringLiteral("OpenDialog1");
    SaveDialog1.RememberAs = QStringLiteral("SaveDialog1");

    setWindowTitle(QStringLiteral("Tracewise"));
    BuildMenu();
    BuildLayout();
    TimeIntervalFrm = new TTimeIntervalFrm(this);
    TimeIntervalFrm->hide();
    BindEvents();

    // Opens at the layout's own size, centred on the screen.
    resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormCreate();
}

TForm1::~TForm1()
{
    // An editor closing while the window is torn down must not reach the state.
    StringGrid1->OnEditingDone = nullptr;
    // Nor may the magnifier be asked to follow a pointer or a scroll of a window half gone.
    Image1->OnMouseLeave = nullptr;
    ScrollBox1->horizontalScrollBar()->disconnect(this);
    ScrollBox1->verticalScrollBar()->disconnect(this);
    // The series plot's panel hides as its children go, after this part of the window has gone.
    SeriesPlotDock->disconnect(this);
    SeriesPlotMI->disconnect(this);
    SeriesPlot->OnPointChosen = nullptr;
    FormDestroy();
}

void TForm1::BuildMenu()
{
    QMenuBar* bar = menuBar();
    FileMI = Named(bar->addMenu(QStringLiteral("File")), "FileMI");
    LoadMI = MakeAction(FileMI, "LoadMI", QStringLiteral("Load Image..."));
    NextImageMI = MakeAction(FileMI, "NextImageMI", QStringLiteral("Next Image in Sequence..."), false);
    NextReviewMI = MakeAction(FileMI, "NextReviewMI", QStringLiteral("Open Next Chart for Review"));
    FileMI->addSeparator();
    SetupMI = MakeAction(FileMI, "SetupMI", QStringLiteral("Setup"), false);
    FileMI->addSeparator();
    ApproveMI = MakeAction(FileMI, "ApproveMI", QStringLiteral("Approve and Save..."));
    ExportSefMI = MakeAction(FileMI, "ExportSefMI", QStringLiteral("Export Station Exchange Format..."));
    ExportSefMI->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    ExitMI = MakeAction(FileMI, "ExitMI", QStringLiteral("Exit"));

    EditMI = Named(bar->addMenu(QStringLiteral("Edit")), "EditMI");
    UndoMI = MakeAction(EditMI, "UndoMI", QStringLiteral("Undo"), false);
    UndoMI->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    RedoMI = MakeAction(EditMI, "RedoMI", QStringLiteral("Redo"), false);
    RedoMI->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    EditMI->addSeparator();
    TraceByHandMI = MakeAction(EditMI, "TraceByHandMI", QStringLiteral("Trace By Hand"), false);
    EditHandTracePointMI = MakeAction(EditMI, "EditHandTracePointMI", QStringLiteral("Edit Hand Trace Point"));
    EditMI->addSeparator();
    EditSinglePointMI = MakeAction(EditMI, "EditSinglePointMI", QStringLiteral("Edit Single Data Point"));
    EditMultiplePointsMI = MakeAction(EditMI, "EditMultiplePointsMI", QStringLiteral("Edit Multiple Data Points"));

    ViewMI = Named(bar->addMenu(QStringLiteral("View")), "ViewMI");
    RotateLeftMI = MakeAction(ViewMI, "RotateLeftMI", QStringLiteral("Rotate Left"));
    RotateRightMI = MakeAction(ViewMI, "RotateRightMI", QStringLiteral("Rotate Right"));
    ZoomOutMI = MakeAction(ViewMI, "ZoomOutMI", QStringLiteral("Zoom Out"), false);
    ZoomInMI = MakeAction(ViewMI, "ZoomInMI", QStringLiteral("Zoom In"), false);
    FitWholeChartMI = MakeAction(ViewMI, "FitWholeChartMI", QStringLiteral("Fit Whole Chart"), false);
    ZoomInMI->setShortcut(QKeySequence::ZoomIn);
    ZoomOutMI->setShortcut(QKeySequence::ZoomOut);
    FitWholeChartMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    ViewMI->addSeparator();
    BareImgMI = MakeAction(ViewMI, "BareImgMI", QStringLiteral("Original Image"));
    ShowHandTraceMI = MakeAction(ViewMI, "ShowHandTraceMI", QStringLiteral("Show Hand Trace"), false);
    ShowControlPointsMI = MakeAction(ViewMI, "ShowControlPointsMI", QStringLiteral("Show Control Points"), false);
    ShowDataPointsMI = MakeAction(ViewMI, "ShowDataPointsMI", QStringLiteral("Show Data Points"));
    ShowPrintedLinesMI = MakeAction(ViewMI, "ShowPrintedLinesMI", QStringLiteral("Printed Grid Lines"));
    ShowPrintedLinesMI->setCheckable(true); // off: the chart as scanned
    ReadValuesAgainstMI = Named(ViewMI->addMenu(QStringLiteral("Read Values Against")), "ReadValuesAgainstMI");
    ReadAgainstPrintMI = MakeAction(ReadValuesAgainstMI, "ReadAgainstPrintMI", QStringLiteral("Printed Lines"), false);
    ReadAgainstModelMI =
        MakeAction(ReadValuesAgainstMI, "ReadAgainstModelMI", QStringLiteral("Calibration Model"), false);
    GridOverlayMI = Named(ViewMI->addMenu(QStringLiteral("Grid Overlay...")), "GridOverlayMI");
    GridOverlayVisibleMI = MakeAction(GridOverlayMI, "GridOverlayVisibleMI", QStringLiteral("Visible"));
    GridSettingsMI = MakeAction(GridOverlayMI, "GridSettingsMI", QStringLiteral("Grid Settings..."));
    ReDisplayImageMI = MakeAction(ViewMI, "ReDisplayImageMI", QStringLiteral("Re-Display"), false);
    ShowSpreadsheetOutputMI =
        MakeAction(ViewMI, "ShowSpreadsheetOutputMI", QStringLiteral("Show Spreadsheet Output"), false);
    ViewMI->addSeparator();
    MagnifierMI = MakeAction(ViewMI, "MagnifierMI", QStringLiteral("Magnifier"));
    // On from the start: it only shows while a pick awaits its click, away from the pointer.
    MagnifierMI->setCheckable(true);
    MagnifierMI->setChecked(true);
    ShowResidualsMI = MakeAction(ViewMI, "ShowResidualsMI", QStringLiteral("Calibration Residuals"));
    ShowResidualsMI->setCheckable(true); // off: the solve shows no table and draws no arrows
    SeriesPlotMI = MakeAction(ViewMI, "SeriesPlotMI", QStringLiteral("Series Plot"));
    SeriesPlotMI->setCheckable(true);
    SeriesPlotMI->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));

    // Check marks are switched by the handlers, not by Qt on a click.
    for (QAction* a : {ShowHandTraceMI, ShowControlPointsMI, ShowDataPointsMI, GridOverlayVisibleMI}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
}

void TForm1::BuildLayout()
{
    auto* client = Named(new QWidget(this), "ClientArea");
    client->resize(kClientSize);

    Image3 = Named(new TImageView(client), "Image3");
    Image3->setGeometry(96, 0, 939, 57);
    Image3->SetPicture(MakeBanner(QSize(939, 57)));
    Image3->setAccessibleName(QStringLiteral("Banner"));

    ScrollBox1 = Named(new QScrollArea(client), "ScrollBox1");
    ScrollBox1->setGeometry(83, 56, 989, 336);
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* holder = Named(new QWidget(), "ScrollBoxContents");
    Image1 = Named(new TImageView(holder), "Image1");
    Image1->move(8, 0);
    Image1->SetPictureSize(948, 328);
    Image1->Picture().Image().fill(Qt::white);
    holder->resize(8 + 948, 328);
    ScrollBox1->setWidget(holder);

    TimePanel = MakePanel(client, "TimePanel", QRect(352, 1, 360, 50), QColor(0xF0, 0xF0, 0xF0));
    DateTimeValueLbl = MakeLabel(TimePanel, "DateTimeValueLbl",
                                 QStringLiteral("Date: xx/xx/xxxx. Time: yy:yy. Value: zzz"), 8, 8, 344);
    // A pluviogram's series says which falls it carried on as siphons.
    SiphonFallsLbl = MakeLabel(TimePanel, "SiphonFallsLbl", QString(), 8, 27, 344);
    TimePanel->hide();

    // Station panel
    Panel1 = MakePanel(client, "Panel1", QRect(40, 400, 272, 296), kSkyBlue);
    Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("Station Name"), 8, 6, 120);
    Edit1 = Named(new QLineEdit(Panel1), "Edit1");
    Edit1->setGeometry(8, 24, 256, 24);
    ChartTypeRG = Named(new TRadioGroup(QStringLiteral("Chart Type"),
                                        {QStringLiteral("Barogram"), QStringLiteral("Thermogram"),
                                         QStringLiteral("Hygrogram"), QStringLiteral("Pluviogram")},
                                        Panel1),
                        "ChartTypeRG");
    ChartTypeRG->setGeometry(8, 54, 124, 108);
    LineColorRG = Named(new TRadioGroup(QStringLiteral("Line Color"),
                                        {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                                         QStringLiteral("Black"), QStringLiteral("?")},
                                        Panel1),
                        "LineColorRG");
    LineColorRG->setGeometry(140, 54, 124, 124);
    LineColorRG->SetItemIndex(4);
    MarksColorRG = Named(new TRadioGroup(QStringLiteral("Mark Color"),
                                         {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                                          QStringLiteral("Black")},
                                         Panel1),
                         "MarksColorRG");
    MarksColorRG->setGeometry(8, 166, 124, 108);
    MarksColorRG->SetItemIndex(0);
    SpikeValueRG = Named(new TRadioGroup(QStringLiteral("Spike Value"),
                                         {QStringLiteral("10 mm"), QStringLiteral("As read in Chart")}, Panel1),
                         "SpikeValueRG");
    // Under "Line Color", clear of its "?"; tight margins fit both items above the buttons.
    SpikeValueRG->layout()->setContentsMargins(8, 0, 8, 0);
    SpikeValueRG->setGeometry(140, 179, 124, 64);
    SpikeValueRG->SetItemIndex(0);
    SpikeValueRG->hide();
    LoadImgBtn = MakeButton(Panel1, "LoadImgBtn", QStringLiteral("Load Image"), QRect(140, 245, 124, 24));
    ExitBtn = MakeButton(Panel1, "ExitBtn", QStringLiteral("Exit"), QRect(140, 271, 124, 24));
    Label29 = MakeLabel(Panel1, "Label29", QString(), 8, 278, 256);
    Label29->hide();

    // Dates panel
    Panel2 = MakePanel(client, "Panel2", QRect(424, 400, 320, 297), kSkyBlue);
    Label6 = MakeLabel(Panel2, "Label6", QStringLiteral("dd/mm/yyyyy hh:mm"), 170, 6, 140);
    const char* captions[4] = {"Left Date and Time", "Right Date and Time", "Start Date and Time", "End Date and Time"};
    const char* labelNames[4] = {"Label2", "Label3", "Label4", "Label5"};
    const char* editNames[4] = {"MaskEdit1", "MaskEdit2", "MaskEdit3", "MaskEdit4"};
    QLabel** labels[4] = {&Label2, &Label3, &Label4, &Label5};
    TMaskEdit** edits[4] = {&MaskEdit1, &MaskEdit2, &MaskEdit3, &MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        *labels[i] = MakeLabel(Panel2, labelNames[i], QString::fromLatin1(captions[i]), 8, 30 + 36 * i, 150, 24);
        auto* e = Named(new TMaskEdit(Panel2), editNames[i]);
        e->setGeometry(160, 30 + 36 * i, 150, 26);
        e->Tag = i;
        e->setAccessibleName((*labels[i])->text());
        (*labels[i])->setBuddy(e);
        *edits[i] = e;
    }
    DoneDatesBtn = MakeButton(Panel2, "DoneDatesBtn", QStringLiteral("Done"), QRect(230, 250, 80, 32));
    DoneDatesBtn->setEnabled(false);
    DoneDatesBtn->setAccessibleName(QStringLiteral("Done (dates)"));
    Label8 = MakeLabel(Panel2, "Label8", QStringLiteral("BG       Grid      Line"), 16, 228, 140);
    TImageView** swatches[3] = {&BGColorImage, &GridColorImage, &LineColorImage};
    const char* swatchNames[3] = {"BGColorImage", "GridColorImage", "LineColorImage"};
    const char* swatchSpoken[3] = {"Paper colour", "Grid colour", "Line colour"};
    for (int i = 0; i < 3; ++i) {
        auto* s = Named(new TImageView(Panel2), swatchNames[i]);
        s->setGeometry(18 + 42 * i, 250, 15, 15);
        s->SetPictureSize(15, 15);
        s->Tag = i;
        s->setAccessibleName(QString::fromLatin1(swatchSpoken[i]));
        s->setCursor(Qt::PointingHandCursor);
        *swatches[i] = s;
    }

    // Calibration panel
    Panel3 = MakePanel(client, "Panel3", QRect(792, 398, 272, 296), kSkyBlue);
    StringGrid1 = Named(new TStringGrid(4, 13, Panel3), "StringGrid1");
    StringGrid1->setGeometry(8, 8, 256, 168);
    const char* gridTitles[4] = {"Point#", "Value", "Left", "Right"};
    for (int c = 0; c < 4; ++c) StringGrid1->SetCells(c, 0, QString::fromLatin1(gridTitles[c]));
    StringGrid1->SetColumnReadOnly(kRowNumberCol, true);
    StringGrid1->SetColumnAlignment(kRowNumberCol, Qt::AlignCenter);
    StringGrid1->setColumnWidth(kRowNumberCol, 50);
    StringGrid1->setColumnWidth(kValueCol, 64);
    StringGrid1->setColumnWidth(kLeftCol, 60);
    StringGrid1->setColumnWidth(kRightCol, 60);
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->setEnabled(false);
    ClearGridBtn = MakeButton(Panel3, "ClearGridBtn", QStringLiteral("Clear"), QRect(8, 214, 70, 28));
    DoneGridBtn = MakeButton(Panel3, "DoneGridBtn", QStringLiteral("Done"), QRect(100, 214, 70, 28));
    DoneGridBtn->setEnabled(false);
    DoneGridBtn->setAccessibleName(QStringLiteral("Done (calibration)"));
    ScanBtn = MakeButton(Panel3, "ScanBtn", QStringLiteral("Scan"), QRect(192, 214, 70, 28));
    ScanBtn->setEnabled(false);
    ProposePicksBtn = MakeButton(Panel3, "ProposePicksBtn", QStringLiteral("Propose Picks"), QRect(8, 182, 100, 26));
    AcceptProposedBtn =
        MakeButton(Panel3, "AcceptProposedBtn", QStringLiteral("Accept Proposed Picks"), QRect(112, 182, 152, 26));
    AcceptProposedBtn->setEnabled(false);

    Label7 = MakeLabel(Panel3, "Label7", QStringLiteral("Progress"), 8, 248, 110);
    Label7->hide();
    ProgressBar1 = Named(new QProgressBar(Panel3), "ProgressBar1");
    ProgressBar1->setGeometry(8, 266, 160, 18);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    Label14 = MakeLabel(Panel3, "Label14", QString(), 120, 248, 60);
    Label14->hide();
    SmartTraceCB = Named(new QCheckBox(QStringLiteral("Smart Trace"), Panel3), "SmartTraceCB");
    SmartTraceCB->setGeometry(180, 248, 90, 18);
    SmartTraceCB->setChecked(true);
    SmartTraceCB->hide();
    Label26 = MakeLabel(Panel3, "Label26", QString(), 176, 268, 90);
    Panel3->setEnabled(false);

    // Below the image area
    EditHandTraceBtn = MakeButton(client, "EditHandTraceBtn", QStringLiteral("Edit Trace"), QRect(320, 556, 96, 28));
    EditHandTraceBtn->hide();
    ScrollLeftBtn = Named(new QToolButton(client), "ScrollLeftBtn");
    ScrollLeftBtn->setArrowType(Qt::LeftArrow);
    ScrollLeftBtn->setGeometry(328, 592, 32, 30);
    ScrollLeftBtn->setAccessibleName(QStringLiteral("Scroll left"));
    ScrollRightBtn1 = Named(new QToolButton(client), "ScrollRightBtn1");
    ScrollRightBtn1->setArrowType(Qt::RightArrow);
    ScrollRightBtn1->setGeometry(371, 592, 32, 30);
    ScrollRightBtn1->setAccessibleName(QStringLiteral("Scroll right"));
    LoadSavedBtn = MakeButton(client, "LoadSavedBtn", QStringLiteral("Load Saved"), QRect(320, 656, 96, 28));
    Button1 = MakeButton(client, "Button1", QStringLiteral("Button1"), QRect(320, 656, 96, 28));
    Button1->hide();

    // Panels that show over the dates panel while their phase runs.
    EditPanel = MakePanel(client, "EditPanel", QRect(440, 400, 288, 192), kPaleGreen);
    EditRG = Named(new TRadioGroup(QStringLiteral("Edit Scan"),
                                   {QStringLiteral("First Point to Edit"), QStringLiteral("Last Point to Edit"),
                                    QStringLiteral("New First Point")},
                                   EditPanel),
                   "EditRG");
    EditRG->setGeometry(8, 8, 272, 110);
    CancelBtn = MakeButton(EditPanel, "CancelBtn", QStringLiteral("Cancel"), QRect(24, 140, 100, 32));
    DoneBtn = MakeButton(EditPanel, "DoneBtn", QStringLiteral("Done"), QRect(164, 140, 100, 32));
    DoneBtn->hide();
    EditPanel->hide();

    ActionMsgPanel = MakePanel(client, "ActionMsgPanel", QRect(480, 424, 229, 91), kYellow);
    BlinkerLbl = MakeLabel(ActionMsgPanel, "BlinkerLbl", QStringLiteral("Hand-Tracing Line"), 8, 4, 213, 42);
    BlinkerLbl->setAutoFillBackground(true);
    BlinkerLbl->setAlignment(Qt::AlignCenter);
    {
        QPalette pal = BlinkerLbl->palette();
        pal.setColor(QPalette::Window, Qt::red);
        pal.setColor(QPalette::WindowText, Qt::white);
        BlinkerLbl->setPalette(pal);
    }
    UndoBtn = MakeButton(ActionMsgPanel, "UndoBtn", QStringLiteral("Undo"), QRect(8, 54, 66, 30));
    EndTraceBtn = MakeButton(ActionMsgPanel, "EndTraceBtn", QStringLiteral("EndTrace"), QRect(80, 54, 70, 30));
    CancelTraceBtn = MakeButton(ActionMsgPanel, "CancelTraceBtn", QStringLiteral("Cancel"), QRect(156, 54, 66, 30));
    ScanCancelBtn = MakeButton(ActionMsgPanel, "ScanCancelBtn", QStringLiteral("Cancel Scan"), QRect(60, 54, 110, 30));
    ScanCancelBtn->hide();
    CancelPtBtn = MakeButton(ActionMsgPanel, "CancelPtBtn", QStringLiteral("Cancel Point"), QRect(60, 54, 110, 30));
    CancelPtBtn->hide();
    ActionMsgPanel->hide();

    DataViewPanel = MakePanel(client, "DataViewPanel", QRect(88, 96, 1004, 340), QColor(0xF0, 0xF0, 0xF0));
    GridName = MakeLabel(DataViewPanel, "GridName", QString(), 8, 6, 800, 20);
    StringGrid2 = Named(new TStringGrid(97, 9, DataViewPanel), "StringGrid2");
    StringGrid2->setGeometry(8, 30, 988, 260);
    BitBtn1 = MakeButton(DataViewPanel, "BitBtn1", QStringLiteral("Close"), QRect(900, 298, 96, 32));
    DataViewPanel->hide();

    // The image area takes whatever the window gains; below the layout's least size the
    // whole client scrolls, so every control stays reachable on a small screen.
    new TGrowLayout(client, kClientSize, ScrollBox1, kImageAreaMinHeight);
    AddScrollKeys(ScrollBox1);
    // Over the image area, 8x: 21 x 21 pixels around the pointer.
    Magnifier = Named(new TMagnifierView(10, 8, ScrollBox1->viewport()), "Magnifier");
    Magnifier->hide();
    auto* frame = Named(new QScrollArea(this), "ClientScroll");
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFocusPolicy(Qt::NoFocus);
    frame->setWidgetResizable(true);
    frame->setWidget(client);
    setCentralWidget(frame);

    SeriesPlotDock = Named(new QDockWidget(QStringLiteral("Series Plot"), this), "SeriesPlotDock");
    SeriesPlotDock->setAccessibleName(QStringLiteral("Series Plot"));
    SeriesPlotDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::RightDockWidgetArea | Qt::LeftDockWidgetArea |
                                    Qt::TopDockWidgetArea);
    SeriesPlot = new TSeriesPlot(SeriesPlotDock);
    SeriesPlotDock->setWidget(SeriesPlot);
    addDockWidget(Qt::BottomDockWidgetArea, SeriesPlotDock);
    SeriesPlotDock->hide();
}

void TForm1::BindEvents()
{
    Image1->OnClick = [this] { Image1Click(); };
    Image1->OnMouseDown = [this](int x, int y, Qt::KeyboardModifiers m) { Image1MouseDown(x, y, m); };
    Image1->OnMouseMove = [this](int x, int y) { Image1MouseMove(x, y); };
    Image1->OnMouseLeave = [this] { Image1MouseLeave(); };

    connect(LoadImgBtn, &QPushButton::clicked, this, [this] { LoadImgBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });
    ChartTypeRG->OnClick = [this] { ChartTypeRGClick(); };
    LineColorRG->OnClick = [this] { LineColorRGClick(); };
    for (TMaskEdit* e : {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4})
        e->OnExit = [this](TMaskEdit* f) { LeftDateTimeEdtExit(f); };
    connect(DoneDatesBtn, &QPushButton::clicked, this, [this] { DoneDatesBtnClick(); });
    WatchEvent(DoneDatesBtn, QEvent::EnabledChange, [this] { ShowDatesDoneNeeds(); });
    for (TImageView* s : {BGColorImage, GridColorImage, LineColorImage})
        s->OnClick = [this, s] { BGColorImageClick(s); };
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int, int) { StringGrid1Click(); });
    StringGrid1->OnKeyDown = [this](int key, Qt::KeyboardModifiers m) { StringGrid1KeyDown(key, m); };
    StringGrid1->OnEditingDone = [this] { StringGrid1EditingDone(); };
    connect(ClearGridBtn, &QPushButton::clicked, this, [this] { ClearGridBtnClick(); });
    connect(DoneGridBtn, &QPushButton::clicked, this, [this] { DoneGridBtnClick(); });
    connect(ScanBtn, &QPushButton::clicked, this, [this] { ScanBtnClick(); });
    connect(ProposePicksBtn, &QPushButton::clicked, this, [this] { ProposePicksBtnClick(); });
    connect(AcceptProposedBtn, &QPushButton::clicked, this, [this] { AcceptProposedBtnClick(); });
    EditRG->OnClick = [this] { EditRGClick(); };
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(DoneBtn, &QPushButton::clicked, this, [this] { DoneBtnClick(); });
    connect(UndoBtn, &QPushButton::clicked, this, [this] { UndoBtnClick(); });
    connect(EndTraceBtn, &QPushButton::clicked, this, [this] { EndTraceBtnClick(); });
    connect(CancelTraceBtn, &QPushButton::clicked, this, [this] { CancelTraceBtnClick(); });
    connect(ScanCancelBtn, &QPushButton::clicked, this, [this] { ScanCancelBtnClick(); });
    connect(CancelPtBtn, &QPushButton::clicked, this, [this] { CancelPtBtnClick(); });
    connect(EditHandTraceBtn, &QPushButton::clicked, this, [this] { EditHandTraceBtnClick(); });
    connect(ScrollLeftBtn, &QToolButton::clicked, this, [this] { ScrollLeftBtnClick(); });
    connect(ScrollRightBtn1, &QToolButton::clicked, this, [this] { ScrollRightBtn1Click(); });
    connect(LoadSavedBtn, &QPushButton::clicked, this, [this] { LoadSavedBtnClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    connect(LoadMI, &QAction::triggered, this, [this] { LoadImgBtnClick(); });
    connect(NextImageMI, &QAction::triggered, this, [this] { NextImageMIClick(); });
    connect(NextReviewMI, &QAction::triggered, this, [this] { NextReviewMIClick(); });
    connect(ApproveMI, &QAction::triggered, this, [this] { ApproveBtnClick(); });
    connect(ExportSefMI, &QAction::triggered, this, [this] { ExportSefMIClick(); });
    connect(ExitMI, &QAction::triggered, this, [this] { ExitBtnClick(); });
    for (TRadioGroup* g : {ChartTypeRG, LineColorRG}) NoteIndexBeforePress(g);
    connect(UndoMI, &QAction::triggered, this, [this] { UndoMIClick(); });
    connect(RedoMI, &QAction::triggered, this, [this] { RedoMIClick(); });
    connect(TraceByHandMI, &QAction::triggered, this, [this] { TraceByHandMIClick(); });
    connect(EditHandTracePointMI, &QAction::triggered, this, [this] { EditHandTraceBtnClick(); });
    connect(EditSinglePointMI, &QAction::triggered, this, [this] { EditSinglePointMIClick(); });
    connect(EditMultiplePointsMI, &QAction::triggered, this, [this] { EditBtnClick(); });
    connect(RotateLeftMI, &QAction::triggered, this, [this] { RotateLeftMIClick(); });
    connect(RotateRightMI, &QAction::triggered, this, [this] { RotateRightMIClick(); });
    connect(ZoomOutMI, &QAction::triggered, this, [this] { ZoomOutMIClick(); });
    connect(ZoomInMI, &QAction::triggered, this, [this] { ZoomInMIClick(); });
    connect(FitWholeChartMI, &QAction::triggered, this, [this] { FitWholeChartMIClick(); });
    InstallWheelZoom(ScrollBox1, [this](int steps, QPoint at) { ZoomAbout(Image1->ZoomStep() + steps, at); });
    connect(BareImgMI, &QAction::triggered, this, [this] { BareImgMIClick(); });
    // Qt flips a checkable action's mark before `triggered`; undo that, the handler flips it.
    const auto bindSwitch = [this](QAction* a, void (TForm1::*handler)()) {
        connect(a, &QAction::triggered, this, [this, a, handler](bool checked) {
            a->setChecked(!checked);
            (this->*handler)();
        });
    };
    bindSwitch(ShowHandTraceMI, &TForm1::ShowHandTraceMIClick);
    bindSwitch(ShowControlPointsMI, &TForm1::ShowControlPointsMIClick);
    bindSwitch(ShowDataPointsMI, &TForm1::ShowDataPointsMIClick);
    bindSwitch(ShowPrintedLinesMI, &TForm1::ShowPrintedLinesMIClick);
    for (const auto& [action, reading] : {std::pair{ReadAgainstPrintMI, ValueReading::PrintedLines},
                                          std::pair{ReadAgainstModelMI, ValueReading::Model}}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action, reading] {
            action->setChecked(!action->isChecked()); // the handler sets the marks
            ReadValuesAgainstMIClick(reading);
        });
    }
    bindSwitch(GridOverlayVisibleMI, &TForm1::GridOverlayVisibleMIClick);
    bindSwitch(MagnifierMI, &TForm1::MagnifierMIClick);
    // A scroll under a resting pointer brings another pixel under it.
    connect(ScrollBox1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateMagnifier(); });
    connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateMagnifier(); });
    bindSwitch(ShowResidualsMI, &TForm1::ShowResidualsMIClick);
    // Qt's own flip of the mark (a click, the shortcut, the remembered setting) shows or hides it.
    connect(SeriesPlotMI, &QAction::toggled, this, [this](bool on) {
        if (SeriesPlotDock->isHidden() == on) SeriesPlotDock->setVisible(on);
        if (!on) return;
        // First shown above or below, it takes a strip, not half the window.
        const Qt::DockWidgetArea area = dockWidgetArea(SeriesPlotDock);
        if (!SeriesPlotDock->property("sized").toBool() && !SeriesPlotDock->isFloating() &&
            (area == Qt::BottomDockWidgetArea || area == Qt::TopDockWidgetArea)) {
            resizeDocks({SeriesPlotDock}, {SeriesPlot->sizeHint().height()}, Qt::Vertical);
            SeriesPlotDock->setProperty("sized", true);
        }
        RefreshSeriesPlot();
    });
    // Closed by its own button: the menu's mark goes too (a minimised window hides it too, but
    // does not make it hidden).
    connect(SeriesPlotDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && SeriesPlotDock->isHidden()) SeriesPlotMI->setChecked(false);
    });
    SeriesPlot->OnPointChosen = [this](int index) { SeriesPlotPointChosen(index); };
    connect(GridSettingsMI, &QAction::triggered, this, [this] { GridSettingsMIClick(); });
    connect(ReDisplayImageMI, &QAction::triggered, this, [this] { Redisplay(); });
    connect(ShowSpreadsheetOutputMI, &QAction::triggered, this, [this] { ShowSpreadsheetOutputMIClick(); });

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

void TForm1::WriteDiagnostic(const std::string& line)
{
    if (!dummyFile_.isOpen()) return;
    dummyFile_.write(line.data(), qint64(line.size()));
    dummyFile_.write("\n", 1);
    dummyFile_.flush();
}

void TForm1::FormCreate()
{
    // Dates in files and messages are "dd/mm/yyyy" (DateToStr) whatever the desktop's settings.
    dummyFile_.setFileName(QStringLiteral("DummyFile.txt"));
    if (!dummyFile_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        startupFailed_ = true;
        dialogs_->MessageDlg(QStringLiteral("DummyFile.txt: ") + dummyFile_.errorString(), TMsgDlgType::mtError, mbOK);
        return;
    }
    State.ColorTable = {TColorTableEntry{0, 0, 255, 255}, TColorTableEntry{0, 255, 0, 255},
                        TColorTableEntry{255, 0, 0, 255}, TColorTableEntry{0, 0, 0, 255}};
    State.LeftTime = State.RightTime = State.StartTime = State.EndTime = 0;
    // The line colour starts on "?", whose colour is white: no colours are ready yet.
    State.LineChoiceColor = clWhite;
}

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    FormActivate();
}

void TForm1::FormActivate()
{
    if (activated_ || startupFailed_) return;
    activated_ = true;
    TChartState& s = State;
    s.IntervalMinutes = 15;

    for (int c = 0; c < StringGrid2->ColCount(); ++c) StringGrid2->SetColumnAlignment(c, Qt::AlignCenter);
    for (int c = 1; c <= 96; ++c) {
        const int minutes = (c - 1) * 15;
        StringGrid2->SetCells(c, 0, QString::fromStdString(fmt::format("{:02d}:{:02d}", minutes / 60, minutes % 60)));
    }

    ClearCalibrationRows(s);
    s.ValueC0 = 0;
    s.ScanArmed = s.EditRescan = s.EditMode = false;

    StringGrid1->SetColumnReadOnly(kLeftCol, true);
    StringGrid1->SetColumnReadOnly(kRightCol, true);
    StringGrid1->SetColumnAlignment(kLeftCol, Qt::AlignCenter);
    StringGrid1->SetColumnAlignment(kRightCol, Qt::AlignCenter);
    for (int r = 1; r <= 12; ++r) {
        StringGrid1->SetCells(kRowNumberCol, r, QString::number(r));
        StringGrid1->SetCells(kLeftCol, r, QStringLiteral("?"));
        StringGrid1->SetCells(kRightCol, r, QStringLiteral("?"));
    }

    for (int i = 0; i < 4; ++i) s.MarkColors[size_t(i)] = s.ColorTable[size_t(i)].ToColor();
    s.ImageLoaded = s.GridCellSelected = s.HandTracing = s.HandTraceFirst = s.FirstPass = s.SplineReady = s.DataSaved =
        false;
    for (TImageView* sw : {BGColorImage, GridColorImage, LineColorImage}) PaintSwatch(sw, clWhite);
    ChartTypeRG->SetItemEnabled(ctPluviogram, false);
    s.ColorPickTarget = -1;
    ShowDatesDoneNeeds();
}

void TForm1::FormDestroy()
{
    State.SourceImage = QImage();
    if (dummyFile_.isOpen()) dummyFile_.close();
}

void TForm1::Image1MouseLeave()
{
    MagnifierPointerLeft();
}

void TForm1::ExitBtnClick()
{
    if (!State.DataSaved) {
        const int answer = dialogs_->MessageDlg(
            QStringLiteral("Confirm Exit? (File not saved!)\nRespond 'Yes' to exit 'Cancel' to return to program"),
            TMsgDlgType::mtWarning, mbYes | mbCancel);
        if (answer != mrYes) return;
    }
    close();
}

void TForm1::PaintSwatch(TImageView* swatch, TColor color)
{
    Canvas& c = swatch->GetCanvas();
    c.Brush = TBrush{color, TBrushStyle::bsSolid};
    c.Pen = TPen{clBlack, 1, TPenMode::pmCopy};
    c.Rectangle(0, 0, 14, 14);
}
