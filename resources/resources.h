// Resources compiled into the stub: dialog templates, side pictures and icons.
// resources/dialogs.dlg holds the templates in their text form; the pictures and icons
// are drawn by resources/art/resgen.cpp at build time and kept as BMP files (8 bits per
// pixel, 256-colour palette), the bitmap format of OS/2 as well.
#pragma once

// The dialog templates, the text of dialogs.dlg.
extern const char qvx_dialog_templates[];

// A bitmap (BITMAP resource) or a pointer (POINTER resource): a BMP file image.
struct qvx_image_resource {
  unsigned id;
  const unsigned char* data;
  unsigned size;
};
extern const qvx_image_resource qvx_image_resources[];
extern const unsigned qvx_image_resource_count;
