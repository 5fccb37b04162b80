#pragma once

class QPrinter;
class QPrintPreviewDialog;

// The print previews of the programs: modal over the window they were asked from, so that nothing
// behind them can be used meanwhile and closing that window's dialogs reaches them. Their "Drucken"
// prints on a printer only: the print dialog's "Print to file" would write anywhere, the station's
// own folders included; files come from the save dialog, which keeps those out.
namespace PrintPreview {

void prepare(QPrintPreviewDialog& dialog, QPrinter& printer);

} // namespace PrintPreview
