#ifndef PAGEDIALOG_H
#define PAGEDIALOG_H

#include <QDialog>

class QLineEdit;

// A page's alert, confirm or prompt, answered with the remote: OK (Return, Enter,
// Select) accepts, Back (Escape, Back) cancels. The buttons take no focus, so OK
// always means OK.
class PageDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Alert, Confirm, Prompt };

    PageDialog(Kind kind, const QString& title, const QString& text, const QString& value, QWidget* parent = nullptr);

    // The prompt's text as it stands.
    QString value() const;
    QString text() const { return text_; }
    // False for a dialog without a text field.
    bool setValue(const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Q_DISABLE_COPY(PageDialog)

    QLineEdit* edit_ = nullptr;
    QString text_;
};

#endif
