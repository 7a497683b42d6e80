/*
 * Builds the dialog for a page's alert, confirm or prompt and turns the remote's keys into accept
 * or reject. Only a prompt has a text field, so edit_ is null for the other kinds, and value() and
 * setValue() test it first.
 */
#include "pagedialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PageDialog::PageDialog(Kind kind, const QString& title, const QString& text, const QString& value, QWidget* parent)
    : QDialog(parent)
    , text_(text)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    // The text comes from the page; left to guess the format, QLabel would render anything that
    // looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (kind == Kind::Prompt) {
        edit_ = new QLineEdit(value, this);
        layout->addWidget(edit_);
    }
    auto* buttons = new QDialogButtonBox(
        kind == Kind::Alert ? QDialogButtonBox::Ok : QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Focus stays on the edit or the dialog itself, so OK and Back reach keyPressEvent() instead
    // of a focused button.
    for (QAbstractButton* button : buttons->buttons())
        button->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (edit_)
        edit_->setFocus();
    else
        setFocusPolicy(Qt::StrongFocus);
}

QString PageDialog::value() const
{
    return edit_ ? edit_->text() : QString();
}

bool PageDialog::setValue(const QString& value)
{
    if (!edit_)
        return false;
    edit_->setText(value);
    return true;
}

void PageDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        accept();
        break;
    case Qt::Key_Escape:
    case Qt::Key_Back:
    // The remote's Back as the box's input hands it on; a prompt's edit takes it first.
    case Qt::Key_Backspace:
        reject();
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}
