#pragma once

#include "net/base/UniqueFd.h"
#include "viewer/AcceptedSocket.h"
#include "viewer/ClientMessageWriter.h"
#include "viewer/ConnectFailure.h"
#include "viewer/MessageReader.h"
#include "viewer/PixelConverter.h"
#include "viewer/PixelFormat.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/RfbVersion.h"
#include "viewer/SessionSecurity.h"
#include "viewer/TightQuality.h"
#include "viewer/ViewerHost.h"
#include "viewer/display/PendingRepaints.h"
#include "viewer/display/ViewDisplay.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::net {
class TCustomUSocket;
class TUSocket;
} // namespace corvex::net

namespace corvex::viewer {

class DesktopSizeThrottle;
class FrameBitmap;
class UpdateTimer;

// The rectangle encoding announced to the server (DesktopSize is announced after it);
// vncAuto: Tight first, with the others as fallbacks.
enum TVNCCodec : std::uint8_t {
    vncRAW,
    vncCopyRect,
    vncRRE,
    vncCoRRE,
    vncHextile,
    vncZRLE,
    vncTight,
    vncAuto
};
// How updates are asked for. Timer: one incremental request every FrameUpdateDelay ms,
// whatever has arrived. Pipelined: the next request goes out as soon as an update begins to
// arrive, with at most one waiting unanswered and no more than one per FrameUpdateDelay ms;
// where the server offers continuous updates (with fences), it sends updates unasked instead.
enum class UpdatePacing : std::uint8_t { Timer, Pipelined };
// Pixel format asked of the server: its own (when decodable) or 8-bit 3-3-2 true colour.
enum TemuPixelFmt : std::uint8_t { VNCAuto, VNC8Bit };

// Where the connection stands.
enum TSessionState : std::uint8_t {
    vsIdle = 0,
    vsProtocolVersion = 1,
    vsSecurity = 2,
    vsChallenge = 3,
    vsSecurityResult = 4,
    vsServerInit = 5,
    vsDesktopName = 6,
    vsRunning = 7,
};

// The viewer control: one RFB session (3.3, 3.7 or 3.8). It owns the socket, the receive buffer,
// the frame bitmap and the update timer, and shows the frame through its host. Everything runs on
// the thread of the event loop that was current when it was created.
//
// Event handlers run synchronously inside socket events; they may call Disconnect() but must
// not destroy the control (defer that to the event loop).
//
// Like a control created in code, a new control has a disabled update timer with a 1000 ms
// interval: hosts apply SetFrameUpdateDelay() and SetRequestFreames() to start it.
class TCorvexVNCViewer final : private ServerMessageHandler {
public:
    using TNotifyEvent = std::function<void(TCorvexVNCViewer& sender)>;
    using TOnVNCConnectError = std::function<void(TCorvexVNCViewer& sender, std::string text)>;
    using TFrameSizeEvent = std::function<void(TCorvexVNCViewer& sender, int width, int height)>;
    using THostNameEvent = std::function<void(TCorvexVNCViewer& sender, std::string name)>;
    using TCertificateEvent = std::function<void(
        TCorvexVNCViewer& sender, const net::TlsPeerCertificate& certificate, bool& accept)>;

    // Server messages longer than this (clipboard text, colour map entries) are skipped as
    // they stream in instead of being buffered whole; desktop names longer than this end the
    // session.
    static constexpr std::uint32_t MaxBufferedMessage = ServerMessageReader::MaxBufferedMessage;
    // Largest frame buffer accepted from the server (ServerInit, DesktopSize), in pixels: 4096 x
    // 3072 (4K and 5120 x 2160 fit), so that its 48 MiB keep a whole session under 64 MB whatever
    // the server sends.
    static constexpr std::uint64_t MaxFramePixels = 4096ull * 3072ull;

    explicit TCorvexVNCViewer(ViewerHost& host);
    ~TCorvexVNCViewer() override;
    TCorvexVNCViewer(const TCorvexVNCViewer&) = delete;
    TCorvexVNCViewer& operator=(const TCorvexVNCViewer&) = delete;

    // Properties.
    const std::string& Server() const { return server_; }
    void SetServer(const std::string& v) { server_ = v; }
    int Port() const { return port_; }
    void SetPort(int v) { port_ = v; }
    // Never logged or shown.
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& v) { password_ = v; }
    // The user name for log-ons that ask for one (VeNCrypt Plain).
    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& v) { userName_ = v; }
    EncryptionPolicy Encryption() const { return encryption_; }
    void SetEncryption(EncryptionPolicy v) { encryption_ = v; }
    // Trust anchors (PEM) for the server's certificate besides the system's store.
    const std::string& X509CaFile() const { return x509CaFile_; }
    void SetX509CaFile(const std::string& v) { x509CaFile_ = v; }
    bool ShareDesktop() const { return shareDesktop_; }
    void SetShareDesktop(bool v) { shareDesktop_ = v; }
    TemuPixelFmt PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TemuPixelFmt v);
    std::uint16_t FrameUpdateDelay() const { return frameUpdateDelay_; }
    void SetFrameUpdateDelay(std::uint16_t v);
    bool RequestFreames() const { return requestFreames_; }
    void SetRequestFreames(bool v);
    // Takes effect when the next session has logged on.
    UpdatePacing Pacing() const { return pacing_; }
    void SetPacing(UpdatePacing v) { pacing_ = v; }
    TVNCCodec Codec() const { return codec_; }
    void SetCodec(TVNCCodec v);
    // Tight's JPEG quality, 0 (smallest) to 9 (best); none: no JPEG, every pixel exact. Sent
    // with the encodings: at the next SetCodec or session, or after the update under way.
    std::optional<int> JpegQuality() const { return tightQuality_.Fixed(); }
    void SetJpegQuality(std::optional<int> v) { tightQuality_.SetFixed(v); }
    // Instead, the quality follows the throughput measured per update: no JPEG on a fast
    // link, lower qualities as the bandwidth falls. A new quality goes to the server when
    // the choice changes, after the update that changed it.
    bool AutoQuality() const { return tightQuality_.Automatic(); }
    void SetAutoQuality(bool v) { tightQuality_.SetAutomatic(v); }
    // The quality asked for now (automatic or fixed; none during a lossless refresh), and
    // the measure it follows.
    std::optional<int> JpegQualityInForce() const { return tightQuality_.InForce(); }
    const QualityChooser& LinkQuality() const { return tightQuality_.Chooser(); }
    // Where the control reads the time for that measure; the steady clock unless set.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    bool EnableBell() const { return enableBell_; }
    void SetEnableBell(bool v) { enableBell_ = v; }
    bool TransferKeys() const { return transferKeys_; }
    void SetTransferKeys(bool v) { transferKeys_ = v; }
    bool TransferMouse() const { return transferMouse_; }
    void SetTransferMouse(bool v) { transferMouse_ = v; }
    bool TransferLocalClipboard() const { return transferLocalClipboard_; }
    void SetTransferLocalClipboard(bool v) { transferLocalClipboard_ = v; }
    bool TransferServerClipBoard() const { return transferServerClipBoard_; }
    void SetTransferServerClipBoard(bool v) { transferServerClipBoard_ = v; }
    bool AutoScroll() const { return display_.AutoScroll(); }
    void SetAutoScroll(bool v) { display_.SetAutoScroll(v); }
    bool Stretch() const { return display_.Stretch(); }
    void SetStretch(bool v) { display_.SetStretch(v); }
    // The pointer's shape comes from the server and the host shows it as its own pointer;
    // when off, the server draws its pointer into the frame. A change during a session is
    // announced to the server at once.
    bool LocalCursor() const { return localCursor_; }
    void SetLocalCursor(bool v);
    // Clipboard text in UTF-8 with servers that take it (the extended clipboard), announced
    // with the encodings, so it takes effect at the next SetCodec or session. Off: Latin-1
    // cut text alone.
    bool ExtendedClipboard() const { return extendedClipboard_; }
    void SetExtendedClipboard(bool v) { extendedClipboard_ = v; }
    // Offers the server keys by their position: where it takes the offer, each key with a
    // scan code goes out with that code besides its keysym, so the remote keyboard layout
    // decides what the key means. Takes effect with the next announcement of the encodings.
    bool KeysByPosition() const { return keysByPosition_; }
    void SetKeysByPosition(bool v) { keysByPosition_ = v; }
    // Whether the server of the running session took that offer.
    bool ServerTakesScanCodes() const { return keysByPosition_ && serverTakesScanCodes_; }
    // The remote desktop may follow the view: ExtendedDesktopSize is announced, and once the
    // server has shown that it takes size requests, RequestDesktopSize asks it for new sizes.
    // A change during a session is announced at once.
    bool ResizeRemote() const { return resizeRemote_; }
    void SetResizeRemote(bool v);
    // The stored-only integer property (its name is taken by the display accessor).
    int DisplayValue() const { return displayValue_; }
    void SetDisplayValue(int v) { displayValue_ = v; }

    // Events, raised only when set.
    TOnVNCConnectError OnStatus;
    TOnVNCConnectError OnConnectError;
    TNotifyEvent OnAuthFail;
    // The server asks for a password and none is set: the handler may set one (or end the
    // session) before the answer goes out.
    TNotifyEvent OnPasswordNeeded;
    // The server's certificate could not be verified (see its problems): the handler sets
    // accept to go on. Unset, or accept left false, ends the session.
    TCertificateEvent OnCertificateCheck;
    TFrameSizeEvent OnFrameSize;
    // The desktop name as printable text (controls escaped); HostName() keeps it as sent.
    THostNameEvent OnHostName;
    TNotifyEvent OnConnected;
    // DesktopResizable() has become true.
    TNotifyEvent OnDesktopResizable;
    TNotifyEvent OnConnectClose;

    // Operations.
    void Connect();
    // Starts the session on a connection to the server made elsewhere (the end of an ssh
    // tunnel), instead of Connect.
    void ConnectOver(net::UniqueFd stream);
    // Starts the session on a connection the server made to this side (a reverse
    // connection), instead of Connect; the server speaks first, as on any connection.
    void ConnectAccepted(AcceptedSocket connection);
    void Disconnect();
    // One FramebufferUpdateRequest for the whole frame (incremental after the first). Both
    // requests return whether the session is still open.
    bool RequestUpdate();
    // One non-incremental request for the whole frame: the user asked for a refresh, or the
    // pixel format changed and every pixel must come again in the new one.
    bool RequestFullUpdate();
    // A full update with every pixel exact (no JPEG for it), after which the quality in force
    // comes back.
    bool RequestLosslessRefresh();
    bool SessionRunning() const { return sessionState_ == vsRunning; }
    // ResizeRemote is on and the server has shown in this session that it takes size
    // requests.
    bool DesktopResizable() const { return resizeRemote_ && serverResizes_; }
    // Asks the server for a desktop of this size, at most one request per
    // DesktopSizeThrottle gap while the sizes keep coming, the last one always. Nothing is
    // asked unless DesktopResizable() and the view is not stretched (a stretched view shows
    // the desktop at whatever size it has), nor a size the frame has already or could not
    // take on.
    void RequestDesktopSize(int width, int height);
    // While OnFrameSize runs: the new size is the server's answer to this client's own
    // request (a size the view has already had), not a change of the server's.
    bool FrameSizeAsked() const { return frameSizeAsked_; }
    // The screens as the server last described them (kept while they fit its desktop).
    const ScreenLayout& Screens() const { return screens_; }
    // How the last session ended, as OnConnectClose finds it: true when the socket reported
    // the connection closed without this control having closed it (the server ended it or
    // the connection broke), with the socket's error code then (0: an orderly close).
    bool ClosedByServer() const { return closedByServer_; }
    std::uint16_t CloseError() const { return closeError_; }
    // Why the last Connect failed, as OnConnectError finds it.
    const ConnectFailure& LastConnectFailure() const { return connectFailure_; }

    // Display: the paint handler, resize notification and panning.
    ViewDisplay& Display() { return display_; }
    const ViewDisplay& Display() const { return display_; }
    void Paint() { display_.Paint(); }
    void Resized() { display_.Resized(); }
    int ScrollX() const { return display_.ScrollX(); }
    int ScrollY() const { return display_.ScrollY(); }
    void SetScrollX(int v) { display_.SetScrollX(v); }
    void SetScrollY(int v) { display_.SetScrollY(v); }

    // Input forwarding (defined in CorvexVNCViewerInput.cpp); each returns whether the
    // session is still open. A key's scan code is its XT (set 1) code as ExtendedKeyEvent
    // takes it; NoScanCode where the key's position is not known.
    static constexpr std::uint32_t NoScanCode = 0;
    bool KeyDown(int virtualKey, std::uint32_t scanCode = NoScanCode);
    bool KeyUp(int virtualKey, std::uint32_t scanCode = NoScanCode);
    bool SendKeySym(std::uint32_t keysym, bool down, std::uint32_t scanCode = NoScanCode);
    // flags: left 0x1, right 0x2, shift 0x4, ctrl 0x8, middle 0x10; x, y in control
    // coordinates.
    bool MouseEvent(int flags, int x, int y);
    // Wheel turns in steps of 120 (positive: up, or left for the horizontal wheel), sent as
    // clicks of RFB buttons 4 and 5 (6 and 7 horizontally) with the buttons held.
    bool MouseWheel(int delta, int flags, int x, int y);
    bool MouseHorizontalWheel(int delta, int flags, int x, int y);
    bool SendPointer(int flags, int x, int y);
    bool CheckLocalClipboard();
    // Sends the releases of every key still held (the view lost the keyboard focus).
    bool ReleaseHeldKeys();

    // Owned objects.
    net::TUSocket& Socket() { return *socket_; }
    ViewerHost& Host() { return host_; }
    // The frame buffer, or nullptr before ServerInit and after a close.
    const FrameBitmap* Frame() const { return frameBitmap_.get(); }

    // Session data.
    TSessionState SessionState() const { return sessionState_; }
    TMsgState MsgState() const { return reader_.MsgState(); }
    const ReceiveBuffer& RecvBuffer() const { return recvBuffer_; }
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }
    const std::string& HostName() const { return hostName_; }
    // The protocol version the session follows, once the server's version has been answered.
    RfbVersion NegotiatedVersion() const { return version_; }
    // How the session is protected, settled during the handshake.
    const SessionSecurity& Security() const { return security_; }
    const viewer::PixelFormat& ActivePixelFormat() const { return pixels_.Format(); }
    const viewer::PixelFormat& ServerPixelFormat() const { return serverPixelFormat_; }
    int BytesPerPixel() const { return pixels_.BytesPerPixel(); }
    int RectsTotal() const { return reader_.RectsTotal(); }
    int RectsDone() const { return reader_.RectsDone(); }
    const RectHeader& CurrentRect() const { return reader_.CurrentRect(); }
    int UpdateRequestCount() const { return updateRequestCount_; }
    // Whether the update timer is ticking (enabled with a non-zero interval).
    bool UpdateTimerRunning() const;
    // FramebufferUpdate messages completed since the control was created.
    std::uint64_t UpdatesCompleted() const { return reader_.UpdatesCompleted(); }
    // Whether the server sends updates unasked in this session (continuous updates enabled).
    bool ContinuousUpdatesActive() const { return continuousUpdates_; }
    // Fence requests of the server answered in this session.
    std::uint64_t FencesAnswered() const { return fencesAnswered_; }

    // True while the socket is connected (the gate of every client message).
    bool SocketConnected() const;

    // Raises OnStatus; returns whether the session is still open.
    [[nodiscard]] bool DoStatus(const std::string& text);
    void DoConnectError(const std::string& text, ConnectFailure failure);

private:
    // Socket events.
    void SocketDnsLookupDone(std::uint16_t error);
    void ConnectTo(const std::string& address);
    // Runs a step of connecting; what the socket refuses by raising (a host, port or proxy it
    // cannot use) ends the attempt as a connection error with the socket's reason.
    void ConnectStep(const std::function<void()>& step);
    void SocketSessionConnected(std::uint16_t error);
    void SocketSessionClosed(std::uint16_t error);
    void SocketDataAvailable(std::uint16_t error);
    void SocketTlsHandshakeDone(std::uint16_t error, const std::string& reason);
    void UpdateTimerTick();

    // Pointer messages with an RFB button mask; the wheel's clicks.
    static constexpr int WheelStep = 120;
    static constexpr int WheelUpButton = 4;
    static constexpr int WheelLeftButton = 6;
    [[nodiscard]] bool SendPointerMask(std::uint8_t mask, int x, int y);
    [[nodiscard]] bool SendWheelSteps(int& pending, int delta, int towardsButton, int flags, int x,
                                      int y);

    // Client messages the control decides on; each returns whether the session is still open.
    [[nodiscard]] bool SendPixelFormat8Bit();
    [[nodiscard]] bool SendPixelFormatAuto();
    [[nodiscard]] bool SendEncodings(TVNCCodec codec);
    // Sends the encodings again when Tight's quality in force is not the one announced.
    [[nodiscard]] bool AnnounceQualityChange();
    // Each chunk of the running session's stream, for the throughput measure.
    void MeasureChunk(std::size_t bytes);
    void ChunkHandled();
    // The measure of an update that ended; announces a quality it changed.
    [[nodiscard]] bool QualityAfterUpdate();
    // Queues a message on the socket as it is (no gate). A failed send ends the session with a
    // status line; returns whether the session is still open.
    [[nodiscard]] bool SendBytes(std::span<const std::uint8_t> message);

    // The reception loop over what is buffered: the handshake steps, then the reader. Each
    // handshake step returns false to leave the loop.
    void ProcessReceived();
    bool HandshakeStep();
    bool ReadProtocolVersion();
    bool ReadSecurityType();
    bool ReadSecurityTypeList();
    bool ReadConnectionFailure();
    // Security type None chosen: on to ClientInit, or to the SecurityResult in 3.8.
    bool BeginWithoutAuthentication();
    // A log-on in clear (3.7 and 3.8): says so, then follows the type chosen.
    bool BeginInClear(std::uint8_t type);
    bool BeginVncAuthentication();
    // VeNCrypt (in VeNCryptHandshake.cpp): its version, its subtypes, the TLS session and the
    // log-on inside it.
    bool ReadVeNCrypt();
    bool ReadVeNCryptVersion();
    bool ReadVeNCryptVersionAck();
    bool ReadVeNCryptSubtypes();
    bool ReadVeNCryptSubtypeAck();
    // The TLS session is up: its server trusted (or not), the subtype's log-on begins.
    bool TlsSessionUp();
    bool ServerCertificateAccepted(const net::TlsSessionInfo& tls);
    bool BeginVeNCryptLogOn();
    bool SendPlainCredentials();
    bool ReadChallenge();
    bool ReadSecurityResult();
    bool ReadServerInit();
    bool ReadDesktopName();

    // What the message reader hands on.
    bool MessageStatus(const std::string& text) override { return DoStatus(text); }
    bool RectDecoded(int x, int y, int width, int height) override;
    bool DesktopSize(int width, int height) override;
    bool ExtendedDesktopSize(const DesktopLayout& layout) override;
    // SetDesktopSize for one screen of this size, with the first screen's id and flags.
    void SendDesktopSize(int width, int height);
    bool UpdateBegun() override;
    bool UpdateEnded() override;
    // Repaints the areas decoded since the last repaint.
    bool RepaintDecoded();
    bool EndOfContinuousUpdates() override;
    bool ServerFence(const Fence& fence) override;
    bool CursorShapeChanged(const std::optional<CursorShape>& shape) override;
    bool Bell() override;
    bool ServerCutText(const std::string& text) override;
    // The extended clipboard (in ClipboardExchange.cpp).
    bool ServerClipboard(const ServerClipboardMessage& message) override;
    [[nodiscard]] bool SendClipboardCaps();
    bool ServerTakesClipboardText() const;
    // The local text to the server through the extended clipboard; provided as it goes out
    // (lines ending in CR LF).
    [[nodiscard]] bool OfferClipboardText(const std::string& utf8);
    [[nodiscard]] bool ProvideClipboardText(std::string_view wireText);
    bool ScanCodesWanted() override;
    bool StreamBroken(const std::string& reason) override { return Abandon(reason); }

    // Runs what may raise events, whose handlers may close the session; true when it is
    // still open afterwards. The events raised while a session runs all go through it.
    template <class Action> [[nodiscard]] bool StaysOpen(const Action& action) {
        const std::uint64_t generation = closeCount_;
        action();
        return closeCount_ == generation;
    }
    // Raises an event of the control (when set); true when the session is still open.
    template <class Event, class... Args>
    [[nodiscard]] bool Raise(const Event& event, const Args&... args) {
        return StaysOpen([&] {
            if (event)
                event(*this, args...);
        });
    }
    // Closes the connection on this side.
    void CloseSocket();
    // Whether a frame buffer of this size from the server is taken on.
    static bool FrameSizeAccepted(int width, int height);
    // Ends the session over a frame buffer size it cannot take on; returns false.
    bool RefuseFrameSize(int width, int height);
    // Ends the session because the stream cannot go on; returns false.
    bool Abandon(const std::string& reason);
    void SetActiveFormat(const viewer::PixelFormat& format);
    // Asks the server for the format. During a pipelined session whose server marks where its
    // updates switch (the end of continuous updates, or a fence's answer), the format is
    // decoded from that mark on; otherwise from now.
    [[nodiscard]] bool SendFormat(const viewer::PixelFormat& format,
                                  const viewer::PixelFormat::Padding& padding = {});

    // Pipelined pacing (UpdateFlow.cpp).
    void StartUpdateFlow();
    // The session is running: its first request, or continuous updates once offered.
    [[nodiscard]] bool BeginUpdateFlow();
    // Sends the next request when one is due, none waits unanswered and the rate allows.
    [[nodiscard]] bool RequestWhenDue();
    // Enabled for the whole frame, or disabled; a disable's end is a mark, from which the
    // updates are in `format` when given.
    [[nodiscard]] bool SetContinuousUpdates(bool enable,
                                            std::optional<viewer::PixelFormat> format = {});
    // A mark arrived: the updates from here are in the format that went with it, if any.
    void MarkReached();
    static bool Decodable(const viewer::PixelFormat& format);

    ViewerHost& host_;
    ViewDisplay display_;
    PendingRepaints pendingRepaints_;
    std::unique_ptr<net::TUSocket> socket_;
    ClientMessageWriter messages_{[this](std::span<const std::uint8_t> m) { return SendBytes(m); }};
    std::unique_ptr<UpdateTimer> updateTimer_;
    std::unique_ptr<DesktopSizeThrottle> desktopSizeThrottle_;
    std::unique_ptr<FrameBitmap> frameBitmap_;
    ReceiveBuffer recvBuffer_;
    PixelConverter pixels_;
    ServerMessageReader reader_{recvBuffer_, pixels_, *this};

    std::string server_;
    int port_ = 0;
    std::string password_;
    std::string userName_;
    EncryptionPolicy encryption_ = EncryptionPolicy::Prefer;
    std::string x509CaFile_;
    bool shareDesktop_ = false;
    TemuPixelFmt pixelFormat_ = VNCAuto;
    std::uint16_t frameUpdateDelay_ = 20;
    bool requestFreames_ = true;
    TVNCCodec codec_ = vncHextile;
    TightQuality tightQuality_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    bool enableBell_ = false;
    bool transferKeys_ = true;
    bool transferMouse_ = true;
    int verticalWheel_ = 0; // wheel turns not yet a whole step
    int horizontalWheel_ = 0;
    bool transferLocalClipboard_ = true;
    bool transferServerClipBoard_ = true;
    int displayValue_ = 0;
    bool localCursor_ = true;
    bool extendedClipboard_ = false;
    bool keysByPosition_ = false;
    bool resizeRemote_ = false;

    TSessionState sessionState_ = vsIdle;
    RfbVersion version_ = RfbVersion::V3_3; // answered to the server's version
    SessionSecurity security_;
    // Where a VeNCrypt negotiation stands while the session state is vsSecurity.
    enum class VeNCryptStage : std::uint8_t { Off, Version, VersionAck, Subtypes, SubtypeAck, Tls };
    VeNCryptStage vencryptStage_ = VeNCryptStage::Off;
    // A password went to the server: a failed SecurityResult refused it.
    bool credentialsSent_ = false;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    std::string hostName_;
    std::uint32_t hostNameLen_ = 0;
    viewer::PixelFormat serverPixelFormat_;
    viewer::PixelFormat::Padding serverPixelFormatPadding_{}; // echoed when the format is sent
    int updateRequestCount_ = 0;
    bool fullUpdateWanted_ = false;

    // The pipelined flow of the session under way.
    UpdatePacing pacing_ = UpdatePacing::Timer;
    bool pipelined_ = false; // this session's pacing is Pipelined
    // No request waits unanswered: none went out yet, or an update began since the last.
    bool requestDue_ = false;
    bool rateAllows_ = true; // FrameUpdateDelay has passed since the last request
    bool continuousUpdatesOffered_ = false;
    bool continuousUpdates_ = false; // asked for, as the server last heard
    int endsAwaited_ = 0;            // disables the server has not yet confirmed
    bool fencesOffered_ = false;     // the server has sent a fence
    std::uint64_t fencesAnswered_ = 0;
    // For each mark still to come (the end of continuous updates asked for, a fence's
    // answer), oldest first: the format the updates after it are in, when it changes there.
    std::deque<std::optional<viewer::PixelFormat>> formatMarks_;
    bool resizedInUpdate_ = false; // the frame took a new size in the update under way
    bool serverTakesScanCodes_ = false;
    bool serverResizes_ = false;   // an ExtendedDesktopSize rectangle came in this session
    bool frameSizeAsked_ = false;  // the size being taken on answers this client's request
    bool takingLayout_ = false;    // inside the handling of the server's layout
    ScreenLayout screens_;
    int lastChunkSize_ = 0;        // bytes the socket delivered in the current data event
    std::uint64_t closeCount_ = 0; // sessions closed so far
    bool socketOpen_ = false;      // connected, and not yet reported closed
    bool closing_ = false;         // inside CloseSocket()
    bool closedByServer_ = false;
    std::uint16_t closeError_ = 0;
    ConnectFailure connectFailure_;

    // Input forwarding state (kept by CorvexVNCViewerInput.cpp).
    struct HeldKey {
        std::uint32_t keysym;
        std::uint32_t scanCode;
    };
    std::string lastClipboardText_; // the text last sent to the server
    // What the server takes through the extended clipboard, once it said so this session.
    std::optional<ServerClipboardMessage> serverClipboard_;
    std::vector<HeldKey> heldKeys_; // keys pressed and not yet released
};

} // namespace corvex::viewer
