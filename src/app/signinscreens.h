#pragma once

class QApplication;

namespace zelu::app
{

// Installs the screens of the sign-in road under their route names: the splash, enrolment, the
// network address page and employee sign-in.
void installSignInRoutes();

// The look of the application window: blue as the primary colour, a font that has Thai glyphs,
// the classic style of the standard controls, and the standard controls' own texts in the
// system's language when it is one of the terminal's locales.
void applyTheme(QApplication &application);

} // namespace zelu::app
