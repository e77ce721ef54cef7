#pragma once

// One run at a time of an operation that the user can start again while it is under way: events
// are processed while a busy archive is waited for and while a dialog is open, so a second click
// reaches the window then. The first run holds the flag `inCorso` for its scope; a run that finds
// it held is not begun (Iniziata() is false) and leaves it as it was.
class UnaAllaVolta {
  public:
    explicit UnaAllaVolta(bool& inCorso) : inCorso_(inCorso), iniziata_(!inCorso) {
        inCorso_ = true;
    }
    ~UnaAllaVolta() {
        if (iniziata_) {
            inCorso_ = false;
        }
    }
    UnaAllaVolta(const UnaAllaVolta&) = delete;
    UnaAllaVolta& operator=(const UnaAllaVolta&) = delete;

    bool Iniziata() const { return iniziata_; }

  private:
    bool& inCorso_;
    const bool iniziata_;
};
