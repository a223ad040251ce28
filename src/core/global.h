#pragma once
// The shot buffer every machine read-out passes through, and the scoring
// helpers the result sums, dialogs, lists and shot pictures share.
#include <array>

// One shot, 40 bytes as the shot-data files and datagrams carry it.
struct schuss {
    double ring = 0;
    double x = 0;
    double y = 0;
    double teiler = 0; // 9999.9: no Teiler
    bool markiert_mannschaft = false;
    bool gueltig = false;
};
static_assert(sizeof(schuss) == 40, "a shot record is 40 bytes");

inline constexpr double KeinTeiler = 9999.9;

// Shot n of a read-out is at position n (1 to 10,000); position 0 is unused.
struct SchussArray {
    std::array<schuss, 10001> s{};
    schuss& operator[](int n) { return s[static_cast<size_t>(n)]; }
    const schuss& operator[](int n) const { return s[static_cast<size_t>(n)]; }
};

extern SchussArray schuesse;
extern bool DoSenden;
extern bool VonMaschine;
extern bool zehntel;
extern int akt_runde;
extern unsigned char Disag_Scheibe;
extern unsigned char Disag_Typ;

void InitSchussDaten(SchussArray& buffer);
