// SPDX-License-Identifier: GPL-3.0-or-later
#include "namedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace pruvel
{

// Builds the question, the name box and the buttons; OK stays disabled until name() holds
// something, and the proposed name starts selected so that typing replaces it.
NameDialog::NameDialog(const QString &proposed, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Com et dius?"));
    setObjectName(QStringLiteral("nameDialog"));
    auto *layout = new QVBoxLayout(this);
    auto *question =
        new QLabel(QStringLiteral("Escriu el teu nom i el mestre veurà com t'ha anat:"), this);
    question->setWordWrap(true);
    nameBox = new QLineEdit(proposed, this);
    nameBox->setObjectName(QStringLiteral("nameBox"));
    nameBox->setAccessibleName(QStringLiteral("El teu nom"));
    nameBox->setMaxLength(80);
    question->setBuddy(nameBox);
    auto *buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QStringLiteral("D'acord"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QString::fromUtf8("Cancel·la"), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A record with no name tells the teacher nothing.
    const auto update = [this] { okButton->setEnabled(!name().isEmpty()); };
    connect(nameBox, &QLineEdit::textChanged, this, update);
    // Run once by hand so the button starts right for the proposed name, before any textChanged
    // arrives.
    update();
    layout->addWidget(question);
    layout->addWidget(nameBox);
    layout->addWidget(buttons);
    nameBox->selectAll();
    nameBox->setFocus();
}

QString NameDialog::name() const
{
    // simplified() trims the ends and folds inner runs of whitespace into one space, so a name of
    // blanks only is empty.
    return nameBox->text().simplified();
}

std::optional<QString> NameDialog::ask(QWidget *parent, const QString &proposed)
{
    NameDialog dialog(proposed, parent);
    // A cancel and an empty name both give nothing, whatever way the dialog was accepted.
    if (dialog.exec() != QDialog::Accepted || dialog.name().isEmpty())
        return std::nullopt;
    return dialog.name();
}

QString accountFullName()
{
    // GECOS holds comma-separated fields with the full name first: "A B,room,phone" gives "A B".
    const passwd *pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_gecos)
        return {};
    return QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).simplified();
}

QString accountLogin()
{
    const passwd *pw = ::getpwuid(::getuid());
    // Falls back to the USER environment variable when no passwd entry or login name is found.
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
}

} // namespace pruvel
