/*
 * Puts one icon into the notification area through a backend and translates between the two sides.
 * Requests go down as shortened texts, pictures and a menu; what happens to the icon comes back as
 * a code through the notifier to Notify, which emits the matching signal. Menu choices take
 * another path, from the QMenu through itemChosen to MenuClick. Items are addressed by their
 * position in items_. added_ keeps the destructor from deleting an icon that unloading has already
 * removed.
 */
#include "ui/systray/frmSysTray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>

namespace lokmar {
namespace {

QString cut(const QString& text, int limit) {
    return text.left(limit);
}

} // namespace

// backend_ is declared before balloonSupport_, so the member already holds the backend when
// SupportsBalloons is asked. The backend must not be null.
frmSysTray::frmSysTray(std::unique_ptr<SysTrayBackend> backend)
    : backend_(std::move(backend)), balloonSupport_(backend_->SupportsBalloons()),
      mnuPopup_(new QMenu(this)) {
    setObjectName(QStringLiteral("frmSysTray"));
    mnuPopup_->setObjectName(QStringLiteral("mnuPopup"));
    // Item 0 exists from the start, without caption, until the first item is added.
    auto* first = mnuPopup_->addAction(QString());
    first->setVisible(false);
    items_.push_back(first);
    connect(mnuPopup_, &QMenu::triggered, this, [this](QAction* item) { itemChosen(item); });

    backend_->setNotifier([this](int code) { Notify(code); });
    icon_ = QApplication::windowIcon();
    tip_ = cut(QApplication::applicationDisplayName(),
               balloonSupport_ ? TipLimitWithBalloons : TipLimitWithoutBalloons);
    backend_->Add(icon_, tip_);
    added_ = true;
}

frmSysTray::~frmSysTray() {
    if (added_) {
        backend_->Delete(); // freed without being unloaded: the icon must not stay behind
    }
    // The notifier captures this, and backend_ is the last of the form's own members to be
    // destroyed; clearing it keeps a late report from reaching a half-destroyed form.
    backend_->setNotifier(nullptr);
}

void frmSysTray::Form_QueryUnload(bool& /*cancel*/) {
    if (added_) {
        backend_->Delete();
        added_ = false;
    }
}

void frmSysTray::ShowBalloonTip(const QString& Message, const QString& Title, int InfoFlags,
                                int Timeout) {
    if (!balloonSupport_) {
        return;
    }
    backend_->ShowBalloon(cut(Title, BalloonTitleLimit), cut(Message, BalloonTextLimit), InfoFlags,
                          Timeout);
}

void frmSysTray::SetToolTip(const QString& tip) {
    tip_ = cut(tip, balloonSupport_ ? TipLimitWithBalloons : TipLimitWithoutBalloons);
    backend_->SetTip(tip_);
}

void frmSysTray::SetIconHandle(const QIcon& icon) {
    if (icon.cacheKey() == icon_.cacheKey()) {
        return;
    }
    icon_ = icon;
    backend_->SetIcon(icon_);
}

// The first call fills the hidden item 0 and returns 0; later calls append an action and return
// the new last index.
int frmSysTray::AddMenuItem(const QString& Caption, const QString& Key, bool bDefault) {
    QAction* item = nullptr;
    if (!firstItemUsed_) {
        item = items_.front();
        firstItemUsed_ = true;
    } else {
        item = mnuPopup_->addAction(QString());
        items_.push_back(item);
    }
    item->setVisible(true);
    item->setData(Key);
    item->setText(Caption);
    const int index = static_cast<int>(items_.size()) - 1;
    // The item has to be in items_ by now, because SetDefaultMenuIndex turns an index it does not
    // find into 0.
    if (bDefault) {
        SetDefaultMenuIndex(index);
    }
    return index;
}

bool frmSysTray::IsValidMenuIndex(int index) const {
    return index >= 0 && index < static_cast<int>(items_.size());
}

QAction* frmSysTray::mnuSysTray(int index) const {
    return IsValidMenuIndex(index) ? items_[static_cast<std::size_t>(index)] : nullptr;
}

void frmSysTray::EnableMenuItem(int Index, bool Enabled) {
    if (IsValidMenuIndex(Index)) {
        items_[static_cast<std::size_t>(Index)]->setEnabled(Enabled);
    }
}

void frmSysTray::RemoveMenuItem(int Index) {
    if (!IsValidMenuIndex(Index)) {
        return;
    }
    // Item 0 only loses its caption and stays in place, so items_ is never empty.
    if (Index == 0) {
        items_.front()->setText(QString());
        return;
    }
    // Contents move down while the actions stay: removing 1 from A, B, C, D copies C into slot 1
    // and D into slot 2, then drops the fourth action. For the last item the loop does nothing.
    for (std::size_t i = static_cast<std::size_t>(Index); i + 1 < items_.size(); ++i) {
        items_[i]->setText(items_[i + 1]->text());
        items_[i]->setData(items_[i + 1]->data());
        items_[i]->setEnabled(items_[i + 1]->isEnabled());
    }
    QAction* last = items_.back();
    items_.pop_back();
    mnuPopup_->removeAction(last);
    // Deferred because a MenuClick handler may remove the very item whose triggered signal is
    // still being delivered.
    last->deleteLater();
}

void frmSysTray::SetDefaultMenuIndex(int index) {
    defaultMenuIndex_ = IsValidMenuIndex(index) ? index : 0;
}

void frmSysTray::ShowMenu() {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QFont font = items_[i]->font();
        font.setBold(static_cast<int>(i) == defaultMenuIndex_);
        items_[i]->setFont(font);
    }
    mnuPopup_->setDefaultAction(mnuSysTray(defaultMenuIndex_));
    activateWindow();
    backend_->PopupMenu(*mnuPopup_);
}

// The position is looked up at the click, so it stays right after removals. An action outside
// items_ emits nothing.
void frmSysTray::itemChosen(QAction* item) {
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found != items_.end()) {
        emit MenuClick(static_cast<int>(found - items_.begin()), item->data().toString());
    }
}

// Button is 1 for left and 2 for right; codes not listed are dropped.
void frmSysTray::Notify(int code) {
    switch (code) {
    case TrayNotify::MouseMove:
        emit SysTrayMouseMove();
        break;
    case TrayNotify::LeftDown:
        emit SysTrayMouseDown(1);
        break;
    case TrayNotify::LeftUp:
        emit SysTrayMouseUp(1);
        break;
    case TrayNotify::LeftDoubleClick:
        emit SysTrayDoubleClick(1);
        break;
    case TrayNotify::RightDown:
        emit SysTrayMouseDown(2);
        break;
    case TrayNotify::RightUp:
        emit SysTrayMouseUp(2);
        break;
    case TrayNotify::RightDoubleClick:
        emit SysTrayDoubleClick(2);
        break;
    case TrayNotify::BalloonShow:
        emit BalloonShow();
        break;
    case TrayNotify::BalloonHide:
        emit BalloonHide();
        break;
    case TrayNotify::BalloonTimeOut:
        emit BalloonTimeOut();
        break;
    case TrayNotify::BalloonUserClick:
        emit BalloonClicked();
        break;
    default:
        break;
    }
}

} // namespace lokmar
