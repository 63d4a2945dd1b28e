#pragma once

// Makes the "最近打开" pull-down usable through assistive technology. Qt's own
// tool-button interface offers no working action for a button whose menu pops
// up on mouse press (its "press" clicks, which shows nothing; its "show menu"
// is skipped for instant pop-ups), and a pop-up menu is not a child of the
// application in the accessible tree. The interface installed here:
//  * has the role of a menu button with the actions Press and ShowMenu, both
//    of which open the menu on the next event-loop turn (never inside the
//    assistive technology's call), below the button as a click would;
//  * lists the button's menu as its one child, so the menu and its items
//    appear in the tree (the menu names the button as its parent);
//  * closes the menu when an entry is chosen through the entry's own action.
//
// Installs a factory for the PDFRecentMenu class once per process; safe to
// call repeatedly. Thread: main thread.
void installPDFRecentMenuAccessibility();
