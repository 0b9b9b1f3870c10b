// SPDX-License-Identifier: GPL-3.0-or-later
// The web button, the full-text panel, closing the feedback panel and the pointer moves.
#include "form1.h"

#include "exercisefile.h"
#include "widgets.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace pruvel
{

void Form1::Command5_Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebPage)));
}

void Form1::Command6_Click()
{
    Picture5->show();
    Label6->show();
    carga1();
    // A screen reader reads the whole text where the keys go.
    Label6->setFocus(Qt::OtherFocusReason);
}

void Form1::carga1()
{
    // The file as it is on disk now; lines it lacks are shown empty.
    static const QString lineBreak = QStringLiteral("\n\r");
    const ExerciseRead read = readExercise(state().fitxer);
    QString full = QStringLiteral(" ") + read.lines[0] + lineBreak;
    for (int n = 1; n <= kSentences; ++n)
        full += lineBreak + read.lines[n];
    Label6->setText(full);
}

void Form1::Picture3_Click()
{
    Picture3->hide();
    m_practice.closeFeedback();
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    Form_MouseMove();
}

void Form1::Form_MouseMove()
{
    Picture4->setBorder(PictureBox::Border::None);
}

void Form1::Picture4_MouseMove()
{
    Picture4->setBorder(PictureBox::Border::Single);
}

} // namespace pruvel
