// Asynchronous name lookups: DnsLookup, ReverseDnsLookup, CancelDnsLookup and their
// completions.

#include "net/socket/USocket.h"

#include <cstring>
#include <tuple>

namespace corvex::net {

namespace {

// The longest address text ReverseDnsLookup accepts; anything longer is refused in the same way as
// an empty string.
constexpr std::size_t MaxReverseLength = 256;

std::uint16_t LookupError(const Message& msg) {
    // The completion message carries the error in the upper 16 bits of lParam; for example, lParam
    // 0x00050000 yields error 5, and the lower half is ignored.
    return static_cast<std::uint16_t>((msg.lParam >> 16) & 0xFFFF);
}

std::string DottedText(std::uint32_t address) {
    // The text is copied into a std::string at once, because inet_ntoa reuses its buffer; a null
    // result becomes an empty string.
    const char* text = ws::inet_ntoa(InAddr{address});
    return text != nullptr ? text : std::string();
}

// An IPv4 address in dotted form or an IPv6 address, as its usual text; none for a name.
std::optional<std::string> AddressLiteral(const std::string& hostName) {
    if (IsDottedAddress(hostName)) {
        const std::uint32_t address = ws::inet_addr(hostName.c_str());
        if (address != INADDR_NONE_)
            return DottedText(address);
    }
    if (const std::optional<In6Addr> address = Ipv6FromText(hostName))
        return SocketAddress(*address).Text();
    return std::nullopt;
}

// The host record lies inside the lookup buffer; every pointer in it is checked to stay
// there before it is followed.
class HostRecord {
public:
    explicit HostRecord(const std::vector<char>& buffer) : buffer_(buffer) {}

    // Only 4-byte IPv4 entries are read; the walk ends at the null slot or at the first slot or
    // address lying outside the buffer, so a truncated record yields a partial list.
    std::vector<std::string> Addresses() const {
        std::vector<std::string> result;
        const HostEnt* entry = Entry();
        if (entry == nullptr || entry->h_length != sizeof(std::uint32_t) ||
            !Holds(entry->h_addr_list, sizeof(char*)))
            return result;
        for (char* const* slot = entry->h_addr_list; Holds(slot, sizeof(char*)) && *slot != nullptr;
             ++slot) {
            if (!Holds(*slot, sizeof(std::uint32_t)))
                break;
            std::uint32_t address = 0;
            // memcpy avoids reading a possibly unaligned 4-byte value through a cast pointer.
            std::memcpy(&address, *slot, sizeof address);
            result.push_back(DottedText(address));
        }
        return result;
    }

    std::string Name() const {
        const HostEnt* entry = Entry();
        if (entry == nullptr || !Holds(entry->h_name, 1))
            return {};
        // The name's length is bounded by the bytes left in the buffer, so a missing terminator
        // cannot cause a read past the end.
        const auto room = static_cast<std::size_t>(End() - entry->h_name);
        return std::string(entry->h_name, strnlen(entry->h_name, room));
    }

private:
    const HostEnt* Entry() const {
        if (buffer_.size() < sizeof(HostEnt))
            return nullptr;
        return reinterpret_cast<const HostEnt*>(buffer_.data());
    }
    const char* End() const { return buffer_.data() + buffer_.size(); }
    // A pointer passes only if it lies within the buffer and at least size bytes remain after it;
    // a pointer equal to End() passes only for size 0.
    bool Holds(const void* p, std::size_t size) const {
        const auto* at = static_cast<const char*>(p);
        return at != nullptr && at >= buffer_.data() && at <= End() &&
               static_cast<std::size_t>(End() - at) >= size;
    }

    // Held by reference, so a HostRecord must not outlive the buffer; both handlers use it only as
    // a temporary.
    const std::vector<char>& buffer_;
};

} // namespace

void TCustomUSocket::DnsLookup(const std::string& hostName) {
    if (hostName.empty()) {
        RefuseLookup("DNS lookup: invalid host name.");
        return;
    }
    // A new lookup silently drops any earlier one, and the old results are cleared so they cannot
    // be mistaken for this lookup's results.
    ForgetLookup();
    dnsResult_.clear();
    dnsResultList_.clear();

    // Literal addresses finish synchronously: OnDnsLookupDone is raised with 0 before DnsLookup
    // returns, and no request is made.
    if (const std::optional<std::string> address = AddressLiteral(hostName)) {
        dnsResult_ = *address;
        dnsResultList_.push_back(dnsResult_);
        std::ignore = Raise(OnDnsLookupDone, 0);
        return;
    }

    // Cleared before the request, so only a completion that arrives during the call, while
    // lookupRequest_ is still 0, can set it.
    pendingLookup_ = false;
    // The host record is written into lookupBuffer_, and HandleLookupByName reads it from there
    // when the completion arrives.
    lookupRequest_ =
        ws::WSAAsyncGetHostByName(NotifyWindow(), MsgLookupByName, hostName.c_str(),
                                  lookupBuffer_.data(), static_cast<int>(lookupBuffer_.size()));
    if (lookupRequest_ == 0) {
        ReportError(hostName + ": can't start DNS lookup, error #" +
                    std::to_string(ws::WSAGetLastError()));
        return;
    }
    // The early completion is replayed now that lookupRequest_ holds the handle its wParam is
    // matched against.
    if (pendingLookup_) {
        pendingLookup_ = false;
        HandleLookupByName(pendingLookupMsg_);
    }
}

void TCustomUSocket::ReverseDnsLookup(const std::string& hostAddr) {
    if (hostAddr.empty() || hostAddr.size() > MaxReverseLength) {
        RefuseLookup("ReverseDnsLookup: Invalid host name.");
        return;
    }
    ForgetLookup();
    dnsResult_.clear();
    dnsResultList_.clear();

    const std::uint32_t address = ws::inet_addr(hostAddr.c_str());
    // The address goes to the library as its four bytes in network order, with the AF_INET_
    // family.
    lookupRequest_ = ws::WSAAsyncGetHostByAddr(
        NotifyWindow(), MsgLookupByAddr, reinterpret_cast<const char*>(&address), sizeof address,
        AF_INET_, lookupBuffer_.data(), static_cast<int>(lookupBuffer_.size()));
    if (lookupRequest_ == 0)
        ReportError(hostAddr + ": can't start DNS lookup, error #" +
                    std::to_string(ws::WSAGetLastError()));
}

// A lookup refused before it starts ends at once.
void TCustomUSocket::RefuseLookup(const std::string& msg) {
    // OnDnsLookupDone with WSAEINVAL is raised only when StaysAlive returns true after the error
    // has been reported.
    if (StaysAlive([&] { ReportError(msg); }))
        std::ignore = Raise(OnDnsLookupDone, WSAEINVAL);
}

// Drops the outstanding lookup without an event.
void TCustomUSocket::ForgetLookup() {
    if (lookupRequest_ == 0)
        return;
    // The cancellation's result is ignored, and no event is raised.
    ws::WSACancelAsyncRequest(lookupRequest_);
    lookupRequest_ = 0;
}

void TCustomUSocket::CancelDnsLookup() {
    if (lookupRequest_ == 0)
        return;
    const int refused = ws::WSACancelAsyncRequest(lookupRequest_);
    lookupRequest_ = 0;
    // A failed cancellation is reported and raises no event; a successful one raises WSAEINTR
    // unless the object is being destroyed.
    if (refused != 0) {
        ReportSocketError("WSACancelAsyncRequest");
        return;
    }
    if (!destroying_)
        std::ignore = Raise(OnDnsLookupDone, WSAEINTR);
}

void TCustomUSocket::HandleLookupByName(const Message& msg) {
    if (lookupRequest_ == 0) {
        // The completion beat DnsLookup storing the request; DnsLookup replays it.
        pendingLookupMsg_ = msg;
        pendingLookup_ = true;
        return;
    }
    // A completion belonging to a dropped or replaced request does not match the current handle
    // and is ignored.
    if (msg.wParam != lookupRequest_)
        return;
    lookupRequest_ = 0;
    const std::uint16_t error = LookupError(msg);
    // On error, the results stay as they were cleared when the lookup started, and the event still
    // carries the error code.
    if (error == 0) {
        dnsResultList_ = HostRecord(lookupBuffer_).Addresses();
        // An empty address list leaves dnsResult_ empty.
        if (!dnsResultList_.empty())
            dnsResult_ = dnsResultList_.front();
    }
    std::ignore = Raise(OnDnsLookupDone, error);
}

void TCustomUSocket::HandleLookupByAddr(const Message& msg) {
    // There is no replay path here: a completion that arrives while lookupRequest_ is 0 is
    // ignored.
    if (lookupRequest_ == 0 || msg.wParam != lookupRequest_)
        return;
    lookupRequest_ = 0;
    const std::uint16_t error = LookupError(msg);
    if (error == 0) {
        dnsResult_ = HostRecord(lookupBuffer_).Name();
        // The list holds exactly the one name, even when that name is empty.
        dnsResultList_ = {dnsResult_};
    }
    std::ignore = Raise(OnDnsLookupDone, error);
}

} // namespace corvex::net
