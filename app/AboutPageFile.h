#pragma once

#include <QString>

class ApplicationContext;

// Writes the about page to its place under the data directory, so that the
// browser opens it as a file and the welcome page's link finds it; returns
// its path, or the empty text when it could not be written.
QString writeAboutPage(const ApplicationContext& context);
