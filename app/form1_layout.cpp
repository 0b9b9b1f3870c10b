// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the window's controls as they stand when the window is created.
#include "announcer.h"
#include "form1.h"

#include "exercisefile.h"
#include "layout.h"
#include "levelmeterwidget.h"
#include "mmcontrol.h"
#include "package.h"
#include "studio.h"
#include "widgets.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace pruvel
{

namespace
{

void setColour(QWidget *w, QPalette::ColorRole role, QColor colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QFont &f,
              QColor colour = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(f);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    if (colour.isValid())
        setColour(l, QPalette::WindowText, colour);
    return l;
}

QPushButton *faceButton(QWidget *parent, const char *name, const QString &caption, QColor face)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (face.isValid())
        setColour(b, QPalette::Button, face);
    return b;
}

PictureBox *pictureBox(QWidget *parent, const char *name)
{
    auto *p = new PictureBox(parent);
    p->setObjectName(name);
    return p;
}

// The black strips that hold the title and the bottom row of controls.
PictureBox *strip(QWidget *parent, const char *name)
{
    PictureBox *p = pictureBox(parent, name);
    p->setBorder(PictureBox::Border::Single);
    setColour(p, QPalette::Window, Qt::black);
    return p;
}

} // namespace

const char *const Form1::kWebPage = "https://ca.wikisource.org/";

Form1::Form1(std::unique_ptr<SoundOut> soundOut, std::unique_ptr<SoundIn> soundIn, QWidget *parent)
    : QWidget(parent)
{
    createControls(std::move(soundOut), std::move(soundIn));
    connectHandlers();
    watchKeys();
    m_teacherMarks = new TeacherMarks(
        QList<QLineEdit *>{titol} << QList<QLineEdit *>(Text.begin(), Text.end()), this);
    // The pupil's word checks draw on the same boxes. The two never show together: entering
    // teacher mode clears the pupil's marks, and the teacher's boxes are not checked.
    for (int n = 1; n <= kSentences; ++n)
        m_wordMarks[n - 1] = new LineMarks(text(n));
    useSystemFileDialog();
    m_studio = new Studio(this, MMControl1, wavButtons, m_practice);
    // The teacher hears the status line change, wherever the keys are.
    connect(m_studio, &Studio::statusToTell, m_announcer, &Announcer::say);
    recordingStatus = m_studio->status();
    levelMeter = m_studio->meter();
    createResults();
    createVoice();
    showMessage = [this](const QString &text) {
        QMessageBox::warning(this, QStringLiteral("Pruvel"), text);
    };
    ask = [this](const QString &question, const QStringList &answers) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Pruvel"), question,
                        QMessageBox::NoButton, this);
        // The last answer backs out: it is the default and what Esc chooses.
        QList<QPushButton *> buttons;
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const bool last = i == answers.size() - 1;
            buttons << box.addButton(answers.at(i), last     ? QMessageBox::RejectRole
                                                    : i == 0 ? QMessageBox::AcceptRole
                                                             : QMessageBox::DestructiveRole);
        }
        if (!buttons.isEmpty())
            box.setDefaultButton(buttons.last());
        box.exec();
        const qsizetype chosen = buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
        return chosen < 0 ? QString() : answers.at(chosen);
    };
    Form_Load();
}

Form1::~Form1() = default;

void Form1::createControls(std::unique_ptr<SoundOut> soundOut, std::unique_ptr<SoundIn> soundIn)
{
    setObjectName("Form1");
    setWindowTitle("Form1");
    // Title bars and task switchers want small icons; launchers use the installed ones.
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        // Decoded at build time: reading a PNG here would first look through every image
        // format plugin, before the first paint.
        const QString file = QStringLiteral(":/icons/pruvel-%1.png").arg(size);
        const QPixmap ready = prerenderedPixmap(file, QSize(size, size), 1);
        if (ready.isNull())
            icon.addFile(file, QSize(size, size));
        else
            icon.addPixmap(ready);
    }
    setWindowIcon(icon);
    resize(px(12015), px(9015));
    setAutoFillBackground(true);
    setColour(this, QPalette::Window, QColor(255, 255, 128));
    // The pointer's moves over the background are an event of the window.
    setMouseTracking(true);

    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor buttonGrey(192, 192, 192);

    Command5 = faceButton(this, "Command5", "Textos a la Web", QColor(0, 255, 0));
    Command5->setFont(arial(12));
    place(Command5, 360, 1050, 2475, 285);

    Command3 = faceButton(this, "Command3", QString(QChar(0x2716)), {});
    Command3->setFont(symbol(12));
    place(Command3, 10350, 1650, 345, 255);

    Command4 = faceButton(this, "Command4", "oK", {});
    Command4->setFont(arial(8.25));
    place(Command4, 9990, 1650, 345, 255);

    static const std::array<int, kSentences> wavTops{2040, 2490, 2970, 3420, 3870,
                                                     4320, 4770, 5220, 5670, 6120};
    static const std::array<int, kSentences> textTops{2040, 2490, 2940, 3390, 3840,
                                                      4290, 4740, 5190, 5640, 6090};
    const QIcon sound = svgIcon(":/pictures/sound.svg", QSize(18, 18));
    for (int n = 1; n <= kSentences; ++n) {
        auto *b = faceButton(this, "", {}, buttonGrey);
        b->setObjectName(QStringLiteral("wav%1").arg(n));
        b->setIcon(sound);
        b->setIconSize(QSize(18, 18));
        place(b, 10860, wavTops[n - 1], 315, 405);
        wavButtons[n - 1] = b;
    }

    MMControl1 = new MMControl(std::move(soundOut), std::move(soundIn), this);
    MMControl1->setObjectName("MMControl1");
    place(MMControl1, 6840, 1620, 3540, 315);

    Picture4 = pictureBox(this, "Picture4");
    Picture4->setPicture(":/pictures/comencar.svg", QSize(130, 38));
    Picture4->setMouseTracking(true);
    place(Picture4, 8760, 540, 1950, 570);

    Picture3 = pictureBox(this, "Picture3");
    Picture3->setBorder(PictureBox::Border::Single);
    Picture3->setPicture(":/pictures/feedback.svg", QSize(695, 295));
    place(Picture3, 330, 2070, 10485, 4485);

    Picture5 = pictureBox(Picture3, "Picture5");
    Picture5->setBorder(PictureBox::Border::Single);
    Picture5->setPicture(":/pictures/fulltext.svg", QSize(400, 300));
    place(Picture5, 4500, -30, 6015, 4485);

    Label6 = label(Picture5, "Label6", {}, arial(12), QColor(0, 0, 192));
    // The exercise's lines as typed: a "<b>" or a "<" in them is text, not formatting.
    Label6->setTextFormat(Qt::PlainText);
    place(Label6, 510, 90, 5295, 4185);

    Command6 = faceButton(Picture3, "Command6", "Text", QColor(255, 192, 128));
    Command6->setFont(comic(12, false));
    place(Command6, 570, 1140, 795, 375);

    Label5 = label(Picture3, "Label5", " ", arial(12));
    place(Label5, 6120, 2310, 3735, 1425);

    // In the sky above the speech bubble, clear of the feedback sentence and "Text".
    informe = label(Picture3, "informe", {}, arial(9, false), QColor(0, 0, 96));
    informe->setWordWrap(false);
    informe->setAutoFillBackground(true);
    setColour(informe, QPalette::Window, QColor(255, 255, 255, 220));
    informe->setMargin(3);
    place(informe, 4980, 90, 5400, 1560);

    Picture2 = strip(this, "Picture2");
    place(Picture2, 330, 1500, 10515, 525);

    titol = new LineBox(Picture2);
    titol->setObjectName("titol");
    titol->setFont(arial(12));
    titol->setFrame(false);
    setColour(titol, QPalette::Base, black);
    setColour(titol, QPalette::Text, white);
    place(titol, 0, 90, 9675, 345);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(200);

    Picture1 = strip(this, "Picture1");
    place(Picture1, 330, 6540, 10515, 525);

    codi = new QLineEdit(Picture1);
    codi->setObjectName("codi");
    codi->setFont(arial(12));
    place(codi, 570, 60, 1005, 375);

    Command2 = new PictureButton(Picture1);
    Command2->setObjectName("Command2");
    Command2->setFlat(true);
    Command2->setPictures(":/pictures/arrow-left-blue.svg", ":/pictures/arrow-left-red.svg",
                          QSize(28, 32));
    place(Command2, 0, 0, 465, 465);

    Command1 = new PictureButton(Picture1);
    Command1->setObjectName("Command1");
    Command1->setFlat(true);
    Command1->setPictures(":/pictures/arrow-right-red.svg", ":/pictures/arrow-right-blue.svg",
                          QSize(29, 33));
    place(Command1, 10020, 0, 465, 465);

    // Made empty, as Form_Load leaves it: a grade set here and cleared there would have its
    // text laid out in a font the first frame does not otherwise show.
    Label2 = label(Picture1, "Label2", {}, comic(12, false), white);
    place(Label2, 2790, 60, 4575, 375);

    lent = new QToolButton(Picture1);
    lent->setObjectName("lent");
    lent->setText("A poc a poc");
    lent->setCheckable(true);
    lent->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lent->setIcon(svgIcon(":/pictures/tortoise.svg", QSize(24, 18)));
    lent->setIconSize(QSize(24, 18));
    lent->setFont(arial(9));
    // On or off must show at a glance on the black strip: amber when on.
    lent->setStyleSheet("QToolButton { background: #e6e6e6; color: black; border: 1px solid "
                        "#808080; border-radius: 4px; padding: 1px 6px; }"
                        "QToolButton:checked { background: #ffc933; border: 2px solid #8a5a00; }");
    place(lent, 7440, 45, 2460, 375);

    for (int n = 1; n <= kSentences; ++n) {
        auto *box = new AnswerBox(this);
        box->setObjectName(QStringLiteral("Text%1").arg(n));
        box->setFont(arial(12));
        place(box, 330, textTops[n - 1], 10500, 405);
        Text[n - 1] = box;
    }

    Label4 = new ClickLabel(this);
    Label4->setObjectName("Label4");
    // It acts only while the recording controls show; screen readers find it only then.
    hideFromScreenReaders(Label4, true);
    place(Label4, 10830, 1410, 795, 645);

    Label1 = label(this, "Label1", "Fem pruvel", comic(24, true), QColor(128, 0, 0));
    place(Label1, 360, 300, 5175, 795);
    Label3 = label(this, "Label3", "Fem pruvel", comic(24, true), QColor(255, 0, 255));
    place(Label3, 330, 270, 5175, 795);

    // Boxes take only what one line of an exercise file can hold. An answer box holds one
    // character more than a line keeps when read, so that the peek of the longest sentence
    // (the sentence and a blank) is never cut back to the sentence, which would lock the box.
    auto *validator = new LineValidator(this);
    for (QLineEdit *box : QList<QLineEdit *>{titol, codi}) {
        box->setValidator(validator);
        box->setMaxLength(int(kMaxLineBytes));
    }
    for (AnswerBox *box : Text) {
        box->setValidator(validator);
        box->setMaxLength(int(kMaxLineBytes) + 1);
    }

    // Stacking: earlier in this list lies above later where they overlap.
    QList<QWidget *> stacking{Command5, Command3};
    for (int n = kSentences; n >= 2; --n)
        stacking << wav(n);
    stacking << Command4 << wav(1) << MMControl1 << Picture4 << Picture3 << Picture5 << Label6
             << Command6 << Label5 << Picture2 << titol << Picture1 << codi << Command2 << Command1
             << Label2;
    for (int n = kSentences; n >= 1; --n)
        stacking << text(n);
    // The magenta heading lies over its dark-red copy, which shows below and to the right
    // as its shadow.
    stacking << Label4 << Label3 << Label1;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        (*it)->raise();
    // The full-text panel covers the report when shown.
    informe->stackUnder(Picture5);

    // Keyboard order; pictures and the heading never take the focus. The grade, the feedback
    // sentence, the help report and the whole text do, from the keyboard only, so that a
    // screen reader reads each where the pupil goes with Tab.
    for (QWidget *w :
         QList<QWidget *>{Label1, Label3, Label4, Picture1, Picture2, Picture3, Picture4, Picture5})
        w->setFocusPolicy(Qt::NoFocus);
    // The feedback sentence takes it when it first shows (mensaje): a label with text that
    // takes the focus gets a text document of its own as soon as the window is shown.
    for (QWidget *w : QList<QWidget *>{Label2, informe, Label6})
        w->setFocusPolicy(Qt::TabFocus);
    QList<QWidget *> tabs;
    for (int n = 1; n <= kSentences; ++n)
        tabs << text(n);
    tabs << Command1 << Command2 << titol << codi;
    // The multimedia control's place in the order is that of its transport buttons.
    for (QWidget *transport : MMControl1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (transport->focusPolicy() & Qt::TabFocus)
            tabs << transport;
    tabs << wav(1) << Command4;
    for (int n = 2; n <= kSentences; ++n)
        tabs << wav(n);
    tabs << Command3 << Command5 << Label2 << Label5 << informe << Command6 << Label6 << lent;
    for (int i = 1; i < tabs.size(); ++i)
        setTabOrder(tabs[i - 1], tabs[i]);

    for (QWidget *hidden :
         QList<QWidget *>{Command3, Command4, MMControl1, Picture4, Picture3, Picture5})
        hidden->hide();

    describeControls();
    m_focusRing = new FocusRing(this);
    m_focusRing->setDarkAreas({Picture1, Picture2});
    m_announcer = new Announcer(this);
    text(1)->setFocus();
    Timer1->start();
}

void Form1::describeControls()
{
    // Screen readers get a Catalan name for every control that shows only a picture.
    const auto describe = [](QWidget *w, const QString &name, const QString &description) {
        w->setAccessibleName(name);
        w->setAccessibleDescription(description);
    };
    setAccessibleName("Pruvel");
    for (int n = 1; n <= kSentences; ++n) {
        describe(wav(n), QStringLiteral("Escolta la frase %1").arg(n),
                 QStringLiteral("Reprodueix l'enregistrament de la frase %1").arg(n));
        wav(n)->setToolTip(wav(n)->accessibleName());
        text(n)->setAccessibleName(QStringLiteral("Frase %1").arg(n));
        setBoxLocked(n, false);
    }
    describe(Command1, "Comença un pruvel", "Tria un pruvel i comença'l de nou");
    describe(Command2, "Desa el pruvel", "Desa el títol i les frases en un fitxer");
    describe(Command3, "Esborra l'enregistrament", "Esborra el so de la frase triada");
    describe(Command4, "Desa l'enregistrament", "Desa el so enregistrat de la frase triada");
    describe(Command5, "Textos a la Web", "Obre una pàgina amb més textos");
    describe(Command6, "Text", "Mostra el text sencer del pruvel");
    describe(titol, "Títol", "Títol del pruvel");
    describe(codi, "Codi", "Codi del mestre");
    describe(lent, "A poc a poc", "Els botons d'escoltar fan sonar les frases més a poc a poc");
    lent->setToolTip(QStringLiteral("A poc a poc (F6 en una frase)"));
    // Labels that show text are read by their text.
    Label2->setAccessibleDescription("La nota del pruvel");
    describe(Label4, "Amaga els controls d'enregistrament", {});
    describe(Picture1, "Franja de la nota", "El codi del mestre, la nota i les fletxes");
    describe(Picture2, "Franja del títol", "El títol del pruvel");
    describe(MMControl1, "Controls d'enregistrament",
             "Els botons per escoltar, enregistrar i aturar la frase triada");
    describe(Picture3, "Valoració", "Un noi fa el senyal d'OK; fes-hi clic per tancar-ho");
    describe(Picture5, "Text sencer", "El text sencer del pruvel");
    for (QPushButton *b : QList<QPushButton *>{Command1, Command2, Command3, Command4})
        b->setToolTip(b->accessibleName());
}

void Form1::setUpFileDialog(QFileDialog &dialog, const FileDialog::Request &request)
{
    dialog.setNameFilter(request.nameFilter);
    const bool saving = request.mode == FileDialog::Mode::Save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (saving) {
        // A name typed without its ending gets the one of the type chosen in the list, which
        // starts at the kind of the file proposed.
        const auto suffixOf = [](const QString &filter) {
            return QString::fromLatin1(filter.contains(QLatin1String("*.pvz")) ? "pvz" : "pvl");
        };
        if (isPackagePath(request.currentFile)) {
            for (const QString &filter : dialog.nameFilters()) {
                if (suffixOf(filter) == QLatin1String("pvz"))
                    dialog.selectNameFilter(filter);
            }
        }
        dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, suffixOf](const QString &filter) {
                             dialog.setDefaultSuffix(suffixOf(filter));
                         });
    }
    // Set every time, so that no folder is taken from the working folder or remembered.
    dialog.setDirectory(request.folder);
    if (!request.currentFile.isEmpty())
        dialog.selectFile(QFileInfo(request.currentFile).fileName());
}

namespace
{

// Qt's file dialog keeps its history and last folder in the user's QtProject settings file;
// nothing of this program outlives a run, so that file lives in a folder of the run's own.
void keepDialogHistoryForTheRun()
{
    // Made the first time a dialog shows, so that a run without one makes no folder.
    static const QTemporaryDir runOnly(QDir::tempPath() + QStringLiteral("/pruvel-XXXXXX"));
    // Where no folder can be made, a path that can never be created: nothing is written.
    const QString path =
        runOnly.isValid() ? runOnly.path() : QStringLiteral("/dev/null/pruvel-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

} // namespace

void Form1::useSystemFileDialog()
{
    CMDialog1.setChooser([this](const FileDialog::Request &request) -> std::optional<QString> {
        keepDialogHistoryForTheRun();
        QFileDialog dialog(this);
        setUpFileDialog(dialog, request);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    });
}

} // namespace pruvel
