// Presented-card auto-assign: while it runs the panel asks the handle five times a second for
// the last presented card and puts each new card into the first empty user card box.
#include "app/panel/UtilityConfigPanel.h"
#include "app/shell/ShellState.h"
#include "app/widgets/PanelText.h"
#include "app/window/FormCommunication.h"
#include "core/ErrorTrap.h"
#include "link/protocol/HandleCommands.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace lokmar {

namespace {

enum AutoAssignMessage {
    kMsgAlreadyIn = 27,
    kMsgPlaced = 28,
    kMsgAdminCard = 29,
    kMsgNotEightDigits = 32,
};

constexpr std::size_t kMaxQueuedBeforeRead = 2;

} // namespace

void FormCommunication::SetAutoAddCard(bool bStop) {
    UtilityConfigPanel& p = *frmUtilityUI;
    if (!bStop) {
        HighlightedCardSlot = -1;
        shell_.words.panel.PresentedCardReady = false;
        p.cmdStartAutoAdd->setEnabled(false);
        p.cmdStopAutoAdd->setEnabled(true);
        Timer3->start();
        return;
    }
    Timer3->stop();
    if (HighlightedCardSlot >= 0) {
        const QLineEdit* box =
            p.txtCardNoAssignment.at(static_cast<std::size_t>(HighlightedCardSlot));
        p.SetCardBoxColours(HighlightedCardSlot, box->palette().color(QPalette::Text),
                            QColor(255, 255, 255));
        HighlightedCardSlot = -1;
    }
    p.cmdStartAutoAdd->setEnabled(true);
    p.cmdStopAutoAdd->setEnabled(false);
}

void FormCommunication::Timer3_Timer() {
    UtilityConfigPanel& p = *frmUtilityUI;
    const LinkWords& words = shell_.words;
    // Only a connected handle is asked: after a loss the reads would fill a cleared panel and
    // keep the queue from ever falling empty for the heartbeat that finds the handle again.
    const bool connected = words.link.HandleConnectionFlag == 1 &&
                           words.link.UpdateHandleConnectedFlag != kStateFullReadRunning &&
                           p.labUtilityHandleID->text() != QLatin1String("Disconnected");
    if (connected) {
        if (queue_.size() <= kMaxQueuedBeforeRead)
            queue_.SendHandleCommand(CmdReadLastCard(), shell_.link.optCmdResponseTime2);
        const std::string& card = words.handle.LastPresentedCard;
        if (words.panel.PresentedCardReady && !SameCard(card, "FFFFFFFF") && !card.empty() &&
            card != "00000000")
            CheckCardExist(card);
    }
    if (p.cmdStartAutoAdd->isEnabled()) {
        // The panel was enabled again (a full read ended): auto-assign ends by itself.
        p.cmdStopAutoAdd->setEnabled(false);
        if (HighlightedCardSlot >= 0) {
            QLineEdit* box =
                p.txtCardNoAssignment.at(static_cast<std::size_t>(HighlightedCardSlot));
            QFont font = box->font();
            font.setBold(false);
            box->setFont(font);
        }
        HighlightedCardSlot = -1;
        Timer3->stop();
    }
}

void FormCommunication::CheckCardExist(const std::string& presented) {
    RunTrapped("FormCommunication", "CheckCardExist", [this, &presented] {
        UtilityConfigPanel& p = *frmUtilityUI;
        const CardPlacement placement =
            PlacePresentedCard(p.CardTexts(), presented, Bytes(p.txtUtilityCardNo->text()));
        // The card in the one case of the card slots, as Apply will write it.
        const std::string cardNo = CardInUpperCase(presented);
        const auto whitenPrevious = [this, &p] {
            if (HighlightedCardSlot >= 0) {
                const QLineEdit* box =
                    p.txtCardNoAssignment.at(static_cast<std::size_t>(HighlightedCardSlot));
                p.SetCardBoxColours(HighlightedCardSlot, box->palette().color(QPalette::Text),
                                    QColor(255, 255, 255));
            }
        };
        switch (placement.kind) {
        case CardPlacement::NotACard:
            // No card a slot can hold: refused here, in sight, rather than placed and refused by
            // Apply later.
            HoldStatus(PanelMessage(kMsgNotEightDigits), nullptr);
            break;
        case CardPlacement::AdminCard:
            p.ShowStatus(PanelMessage(kMsgAdminCard, {{"[CardNo]", cardNo}}), true);
            break;
        case CardPlacement::AlreadyIn:
            if (placement.slot != HighlightedCardSlot) {
                p.ShowStatus(PanelMessage(kMsgAlreadyIn, {{"[CardNo]", cardNo},
                                                          {"[CardSlotIndex]",
                                                           std::to_string(placement.slot + 1)}}),
                             false);
                DoCardSlotSetFocus(placement.slot);
            }
            whitenPrevious();
            HighlightedCardSlot = placement.slot;
            break;
        case CardPlacement::Placed:
            p.ShowStatus(
                PanelMessage(kMsgPlaced, {{"[CardNo]", cardNo},
                                          {"[CardSlotIndex]", std::to_string(placement.slot + 1)}}),
                false);
            p.txtCardNoAssignment.at(static_cast<std::size_t>(placement.slot))
                ->setText(Latin1(cardNo));
            PlacedCards.at(static_cast<std::size_t>(placement.slot)) = cardNo;
            DoCardSlotSetFocus(placement.slot);
            whitenPrevious();
            HighlightedCardSlot = placement.slot;
            break;
        case CardPlacement::Full:
            break;
        }
    });
}

} // namespace lokmar
