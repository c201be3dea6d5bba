#pragma once
#include "shell/edit.h"

#include <cstdint>

namespace orlet {
class SpinButton;

// A signed 32-bit field with arrows: the arrows and the Up/Down keys step the value of its text
// by one with 32-bit wrap-around and write it back as decimal text, which raises textChanged
// like any other change. Text in between (a lone "-") is left to the owner to judge.
class SpinEdit : public Edit {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    SpinButton* button() const { return FButton; }
    void stepBy(int steps);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SpinButton* FButton;
};

} // namespace orlet
