// The update banner (check, install, restart) comes with the updater work: a
// card fixed to the window's bottom-right corner that takes no room in the
// page's flow. Until then it renders nothing.
export function UpdateBanner() {
  return null;
}
