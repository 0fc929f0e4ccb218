// The extended clipboard: what the control announces, how it answers the server's actions,
// and how local text goes out.

#include "viewer/CorvexVNCViewer.h"
#include "viewer/clipboard/ClipboardFlags.h"
#include "viewer/clipboard/ClipboardProvide.h"
#include "viewer/clipboard/ClipboardText.h"

#include <array>

namespace corvex::viewer {

namespace {

// Text alone, and every action.
constexpr std::uint32_t ClientClipboardCaps = ClipboardCaps | ClipboardText | ClipboardRequest |
                                              ClipboardPeek | ClipboardNotify | ClipboardProvide;

bool Has(std::uint32_t flags, std::uint32_t wanted) {
    return (flags & wanted) == wanted;
}

} // namespace

bool TCorvexVNCViewer::ServerClipboard(const ServerClipboardMessage& message) {
    const std::uint32_t flags = message.flags;
    if (Has(flags, ClipboardCaps)) {
        serverClipboard_ = message;
        return SendClipboardCaps();
    }
    // Actions are answered once the server has said what it takes.
    if (!serverClipboard_)
        return true;
    if (Has(flags, ClipboardRequest | ClipboardText))
        return !transferLocalClipboard_ ||
               ProvideClipboardText(WithCrLfLineEnds(lastClipboardText_));
    if (Has(flags, ClipboardPeek)) {
        const bool hasText = transferLocalClipboard_ && !lastClipboardText_.empty();
        return messages_.ClipboardAction(hasText ? ClipboardNotify | ClipboardText
                                                 : std::uint32_t{ClipboardNotify});
    }
    if (Has(flags, ClipboardNotify | ClipboardText))
        return !transferServerClipBoard_ ||
               messages_.ClipboardAction(ClipboardRequest | ClipboardText);
    if (Has(flags, ClipboardProvide) && message.text && transferServerClipBoard_) {
        // Taken as sent, so it does not go back to the server at the next check.
        lastClipboardText_ = WithLfLineEnds(*message.text);
        host_.SetClipboardText(lastClipboardText_);
    }
    return true;
}

bool TCorvexVNCViewer::SendClipboardCaps() {
    const std::array<std::uint32_t, 1> maxSizes = {MaxClipboardText};
    return messages_.ClipboardCaps(ClientClipboardCaps, maxSizes);
}

bool TCorvexVNCViewer::ServerTakesClipboardText() const {
    return serverClipboard_ && Has(serverClipboard_->flags, ClipboardText);
}

bool TCorvexVNCViewer::OfferClipboardText(const std::string& utf8) {
    const std::uint32_t takes = serverClipboard_->flags;
    const std::string wireText = WithCrLfLineEnds(utf8);
    // The text itself when the server takes it unasked, else word that there is text.
    if (Has(takes, ClipboardProvide) && wireText.size() + 1 <= serverClipboard_->maxText)
        return ProvideClipboardText(wireText);
    return !Has(takes, ClipboardNotify) ||
           messages_.ClipboardAction(ClipboardNotify | ClipboardText);
}

bool TCorvexVNCViewer::ProvideClipboardText(std::string_view wireText) {
    const std::vector<std::uint8_t> data = ProvidedText(wireText);
    return data.empty() || messages_.ClipboardAction(ClipboardProvide | ClipboardText, data);
}

} // namespace corvex::viewer
