#include "exchange/exchange.h"

#include "exchange/BewerbExportieren.h"

void RegisterExchange() {
    RegisterBewerbExportieren();
}
