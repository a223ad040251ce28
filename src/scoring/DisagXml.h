#pragma once
// The result files of the networked Disag system, as far as the import reads
// them: the file's type and competition name, its shooters with their series
// and shots. Texts stay as the file has them; numbers are converted where
// they are used (DisagZahl), since the ring a festival shot gives depends on
// the sub-competition it goes to.
//
// Championship and league files ("sc", league also "lc"): the shooters are
// the children of the root's first child element; the series are the
// children of a shooter's first child element, and only those with a
// non-empty "id" attribute count (the others are left out with their shots);
// a shot's ring is its element text. Festival files ("ps"): the shooters are
// the children of every child element of the root named "shooters"; every
// child of a shooter's first child element is a series; a shot carries its
// ring in "full" (whole) and "dec" (with tenths).
//
// A file is read in the encoding its byte-order mark or XML declaration
// names (UTF-8 when neither does): UTF-8 as it is, any other encoding the
// reader knows (UTF-16, UTF-32, ISO-8859-1, ...) decoded first, so that the
// checks below see the characters the reader reads; an encoding it does not
// know is refused.
// The reader resolves no external entities; a file that is not well-formed
// XML is refused with a German message naming the file and the line. So is a
// document type that declares anything itself (an internal subset: entities,
// attribute defaults; real files have none), and a file beyond the sizes
// below, at once and before the XML reader sees it (the shooters when it
// reaches the one too many). A large real file,
// 1,000 shooters of 60 shots, is about 5 MB with some 450,000 tags,
// attributes and references, and six levels deep; the caps leave it room
// two to three times over, while a file far beyond them would otherwise tie
// up the import for minutes (many attributes) or crash it (deep nesting).
// Within them every file is read or refused in about a second: the XML
// reader takes about a microsecond for each tag, attribute or reference, and
// more for many attributes in one element.
#include <QList>
#include <QString>

namespace disagxml {

inline constexpr qint64 kMaxDateiBytes = 16 * 1024 * 1024;
inline constexpr int kMaxTiefe = 32;      // element levels
inline constexpr int kMaxAttribute = 64;  // attributes of one element
// Tags (start and end), attributes, entity and character references,
// comments, CDATA sections and processing instructions of the whole file.
inline constexpr int kMaxMarken = 1'000'000;
// Shooters: a real file has up to a few thousand, and the dialog shows each
// in a row of its grid (a grid of 300,000 rows takes seconds to fill).
inline constexpr int kMaxSchuetzen = 20'000;

enum class Art { Meisterschaft, Rundenwettkampf, Festschiessen };

// The records are moved in memory as they are when their lists grow (a file
// may hold millions of them), not one by one.
struct Schuss {
    QString text; // the element's text: championship and league ring
    QString full, dec, x, y, teiler;
};
} // namespace disagxml
Q_DECLARE_TYPEINFO(disagxml::Schuss, Q_RELOCATABLE_TYPE);
namespace disagxml {

struct Serie {
    QList<Schuss> schuesse;
};
} // namespace disagxml
Q_DECLARE_TYPEINFO(disagxml::Serie, Q_RELOCATABLE_TYPE);
namespace disagxml {

struct Schuetze {
    QString firstname, lastname;
    QString nummer;      // identification / idShooters as written
    QString birthyear;   // championship and league
    QString totalscore;  // totalscore / totalscore_d
    bool hatKinder = false; // the shooter element has any child element
    QList<Serie> serien;
    // The shooter number as a whole number, 0 when it is none.
    int schuetzenNr() const;
};
} // namespace disagxml
Q_DECLARE_TYPEINFO(disagxml::Schuetze, Q_RELOCATABLE_TYPE);
namespace disagxml {

struct Dokument {
    QString datei;
    QString type;
    QString bewerb; // competitionsname / name
    QList<Schuetze> schuetzen;
};

// Throws std::runtime_error with a German message when the file cannot be
// opened, is not well-formed XML or goes beyond the sizes above.
Dokument Lesen(const QString& path, Art art);
Dokument LesenText(const QByteArray& xml, Art art, const QString& name = {});

// A number of the file: "." becomes "," and the text is read with "," as the
// decimal separator; not a number gives 0. replaceDot false: read as it is
// (a "." then makes it no number).
double DisagZahl(const QString& text, bool replaceDot = true);

} // namespace disagxml
