// Where a context menu goes: at the pointer, moved back inside a 10 px margin
// when it would cross the window's right or bottom edge (never past the left
// or top margin, so a menu too big for the window runs past the far edge).

export const MENU_MARGIN = 10;

export interface MenuPlacementInput {
  x: number;
  y: number;
  width: number;
  height: number;
  viewportWidth: number;
  viewportHeight: number;
}

export function placeMenu({ x, y, width, height, viewportWidth, viewportHeight }: MenuPlacementInput): { x: number; y: number } {
  let left = x;
  let top = y;
  if (x + width > viewportWidth - MENU_MARGIN) left = Math.max(MENU_MARGIN, viewportWidth - MENU_MARGIN - width);
  if (y + height > viewportHeight - MENU_MARGIN) top = Math.max(MENU_MARGIN, viewportHeight - MENU_MARGIN - height);
  return { x: left, y: top };
}
