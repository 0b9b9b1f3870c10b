// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace pruvel
{

// "Com et dius?": asks the pupil's name before an exercise whose results are collected.
class NameDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit NameDialog(const QString &proposed, QWidget *parent = nullptr);
    QString name() const;

    QLineEdit *nameBox = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // Shows the dialog; the name given, or nothing when it is cancelled.
    static std::optional<QString> ask(QWidget *parent, const QString &proposed);
};

// The account's full name (the first field of its GECOS), or empty where it has none.
QString accountFullName();
// The account's login name.
QString accountLogin();

} // namespace pruvel
