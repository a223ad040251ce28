#pragma once
// Every time the serial readers wait for, in one place. The protocols need
// these values; only tests shorten the ones that no wire rule depends on.
namespace scoring {

struct ReaderTiming {
    // A received text ends at the first pause of this length.
    int quietGapMs = 100;
    // The pause before a repeat request (NAK) after a bad frame.
    int repeatDelayMs = 100;
    // "Schließen" closes the dialog after this pause.
    int closeDelayMs = 500;
    // Pauses between the steps of the classic protocol.
    int stepPauseMs = 1000;
    // How often a reader looks at the modem lines while it waits for the machine to be ready.
    int linePollMs = 20;
};

ReaderTiming& readerTiming();

} // namespace scoring
