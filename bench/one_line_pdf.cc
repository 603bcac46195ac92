/*
 * Draws one line of text into a PDF held in memory: Cairo passes its output in pieces to a
 * callback that appends them to a string.
 */
#include "one_line_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

namespace {

cairo_status_t Append(void* closure, const unsigned char* data,
                      unsigned int length) {
  static_cast<std::string*>(closure)->append(
      reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string OneLinePdf() {
  std::string pdf;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(Append, &pdf, 595.28, 841.89);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font =
      pango_font_description_from_string("Noto Serif CJK SC 12");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "高中数学练习", -1);
  // In points, 72 to the inch: 56.7 / 72 * 25.4 gives 20 mm from the left and top edges.
  cairo_move_to(cr, 56.7, 56.7);
  pango_cairo_show_layout(cr, layout);
  cairo_show_page(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  // Finishing sends the rest of the PDF through Append, so the status is read after it, while the
  // surface still exists.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? pdf : std::string();
}
