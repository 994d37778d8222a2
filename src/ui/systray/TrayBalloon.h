#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace lokmar {

// The balloon beside the notification area: one window that each new message reuses, so messages
// replace each other instead of piling up. It reports being shown, timing out and being clicked.
class TrayBalloon final : public QWidget {
    Q_OBJECT
public:
    TrayBalloon();

    void ShowMessage(const QString& title, const QString& text, int infoFlags, int timeoutMs,
                     QRect anchor);
    void Dismiss(); // hides a shown balloon, reporting Hidden

    QString title() const;
    QString text() const;

signals:
    void Shown();
    void Hidden();
    void TimedOut();
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    QTimer timeout_;
};

} // namespace lokmar
