import { handleGlobalKeydown } from './handleGlobalKeydown';

// The window "keydown" handler of the page-wide shortcuts. App installs the
// handler this hook hands it once, on mount (bubbling phase), and removes it
// on unmount; the handler is the same function on every render.
export function useGlobalKeyboardShortcuts(): (event: KeyboardEvent) => void {
  return onWindowKeydown;
}

function onWindowKeydown(event: KeyboardEvent): void {
  handleGlobalKeydown(event);
}
