#include "exchange/exchange.h"

#include "exchange/BewerbExportieren.h"
#include "exchange/BewerbImportieren.h"

void RegisterExchange() {
    RegisterBewerbExportieren();
    RegisterBewerbImportieren();
}
