#pragma once
// Fills the HTML writer's questions to layout (formats/markup/HTML.h).
void InstallHtmlWriterLayout();
