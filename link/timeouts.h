#pragma once
// Every wait of the printer link, in one place.
#include <chrono>

namespace printset {

namespace timeouts {
using std::chrono::milliseconds;
using std::chrono::seconds;

// Every send: how long the printer may take no byte before the send ends
// (a transfer sets its own; 0 is none).
inline constexpr milliseconds kStallLimit{10000};

// Serial write: a fixed part plus a part per byte written, whatever the
// stall limit.
inline constexpr milliseconds kSerialWriteFixed{1000};
inline constexpr milliseconds kSerialWritePerByte{100};

// A pipe in place of a parallel port: how long a program may take to start
// reading it before the send gives up.
inline constexpr milliseconds kPipeReaderWait{2000};

// Network: what the program passes to TZNetOpen (the send time-out holds
// where no transfer brings a stall limit), and its own waits.
inline constexpr int kNetConnectSeconds = 5;
inline constexpr int kNetSendSeconds = 7;
inline constexpr milliseconds kNetAfterConnect{5};
inline constexpr milliseconds kNetAfterSend{5};
// The NV logo download waits longer after sending, and lets the printer
// settle before it reports success on Ethernet.
inline constexpr milliseconds kNvDownloadAfterSend{10};
inline constexpr milliseconds kNvDownloadSettle{100};

// Status check: the printer's time to answer a query (the read never waits,
// so this is all it gets), and the pause after each read.
inline constexpr milliseconds kStatusReplyWait{30};
inline constexpr milliseconds kStatusAfterReadWait{20};
// Five queries per status check, each answered (or not) by one byte.
inline constexpr int kStatusCycles = 5;

// Real-time status and identity on any channel: how long the first answer
// may take; later ones wait a multiple of what the first took, up to this
// (AnswerWindows). A printer on a LAN answers within milliseconds, one
// behind a VPN in a few hundred; what has not come by then is "no answer".
inline constexpr milliseconds kFirstAnswerWait{1000};
}  // namespace timeouts

}  // namespace printset
