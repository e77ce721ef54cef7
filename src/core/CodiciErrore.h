#pragma once

#include <QString>
#include <exception>
#include <utility>

// The error numbers the program reasons with. The engine's own conditions are mapped onto them
// once, here, so that every routine can tell a busy archive (wait and try again) from a failure
// that waiting will not mend.
namespace CodiciErrore {
inline constexpr int Nessuno = 0;
inline constexpr int OggettoMancante = 91;    // an earlier step that should have opened it failed
inline constexpr int ChiaveDuplicata = 3022;  // a unique index refused the row
inline constexpr int FileNonTrovato = 3024;   // no archive file at the path
inline constexpr int ErroreDisco = 3040;      // a read, write or sync of the disk failed
inline constexpr int DiscoPieno = 3026;       // no space left where the archive lies
inline constexpr int SolaLettura = 3027;      // the file, its folder or the disk allow no writing
inline constexpr int CartellaNonAccessibile = 3043;  // the path cannot be followed or read
inline constexpr int PercorsoNonValido = 3044;       // the folder does not exist
inline constexpr int PercorsoTroppoLungo = 3125;     // longer than the engine can open
inline constexpr int ArchivioDanneggiato = 3049;     // the file is an archive, but damaged
inline constexpr int AperturaNegata = 3051;          // held exclusively, or no permission
inline constexpr int TabellaNonTrovata = 3078;
inline constexpr int StrutturaIncompleta = 3080;  // the structure check could not do every piece
inline constexpr int TestoTroppoLungo = 3163;
inline constexpr int RecordBloccato = 3260;  // another user holds a lock on it
inline constexpr int CampoNonTrovato = 3265;
inline constexpr int ValoreNonValido = 3421;  // a value its field cannot hold (no valid date)
inline constexpr int TestoVuotoNonAmmesso = 3315;
inline constexpr int NonUnArchivio = 3343;       // the file is not an archive at all
inline constexpr int BloccoEsclusivo = 3356;     // another user holds the archive exclusively
inline constexpr int ArchivioPiuRecente = 3500;  // written by a newer version of the program
inline constexpr int ErroreGenerico = 3000;
// A server archive's own conditions.
inline constexpr int AccessoNegato = 3029;           // the server refused the user or password
inline constexpr int PasswordRichiesta = 3031;       // the server asks a password not given yet
inline constexpr int ServerNonRaggiungibile = 3151;  // no connection, or it was lost
inline constexpr int StrumentoMancante = 3033;       // a program the work needs is not installed
}  // namespace CodiciErrore

// One failure of an archive step: its number and the engine's own text.
struct ErroreDB {
    int codice = CodiciErrore::Nessuno;
    QString descrizione;

    bool ok() const { return codice == CodiciErrore::Nessuno; }
};

// True for the codes that mean "the archive is busy: wait and try again".
inline bool ErroreOccupato(int codice) {
    using namespace CodiciErrore;
    return codice == OggettoMancante || codice == AperturaNegata || codice == RecordBloccato ||
           codice == BloccoEsclusivo;
}

// Thrown inside an operation to unwind it; the operation pattern catches it.
class EccezioneDB : public std::exception {
  public:
    explicit EccezioneDB(ErroreDB e) : errore(std::move(e)) {}
    const char* what() const noexcept override { return "errore archivio"; }
    ErroreDB errore;
};

// A clear Italian sentence for the user about a failure that stopped an operation.
QString MessaggioErrore(const ErroreDB& errore);

// The longest archive path the engine can open and write, in bytes of its UTF-8 form: the engine
// names the journal after the archive, adding "-journal", and neither a path of more than 512 bytes
// nor a file name of more than 255 can be opened.
inline constexpr int LunghezzaMassimaPercorso = 504;
inline constexpr int LunghezzaMassimaNomeArchivio = 247;
QString MessaggioPercorsoTroppoLungo();
