import { beforeEach, describe, expect, it } from 'vitest';
import { useMediaViewerStore } from '../../data/thread';
import { useUiStore } from '../../core/uiStore';
import { handleGlobalKeydown } from './handleGlobalKeydown';
import { REFRESH_EVENT, SEARCH_EVENT, isMeantFor, refreshTargetForPath } from '../../core/viewEvents';

interface KeyInit {
  key: string;
  ctrl?: boolean;
  meta?: boolean;
  shift?: boolean;
  alt?: boolean;
  repeat?: boolean;
  field?: 'input' | 'textarea' | 'select' | 'div-editable';
}

/** Dispatches a keydown on the target (a text field or the body) and runs the handler as the window listener would. */
function press(init: KeyInit, path = '/'): KeyboardEvent {
  let target: HTMLElement = document.body;
  if (init.field === 'div-editable') {
    target = document.createElement('div');
    target.contentEditable = 'true';
  } else if (init.field) {
    target = document.createElement(init.field);
  }
  if (target !== document.body) document.body.appendChild(target);
  const event = new KeyboardEvent('keydown', {
    key: init.key,
    ctrlKey: init.ctrl,
    metaKey: init.meta,
    shiftKey: init.shift,
    altKey: init.alt,
    repeat: init.repeat,
    bubbles: true,
    cancelable: true,
  });
  const listener = (e: Event) => handleGlobalKeydown(e as KeyboardEvent, path);
  window.addEventListener('keydown', listener);
  target.dispatchEvent(event);
  window.removeEventListener('keydown', listener);
  if (target !== document.body) target.remove();
  return event;
}

function recordViewEvents() {
  const seen: string[] = [];
  const on = (name: string) => (e: Event) => seen.push(`${name}:${(e as CustomEvent).detail.target}`);
  const r = on('refresh');
  const s = on('search');
  window.addEventListener(REFRESH_EVENT, r);
  window.addEventListener(SEARCH_EVENT, s);
  return { seen, stop: () => (window.removeEventListener(REFRESH_EVENT, r), window.removeEventListener(SEARCH_EVENT, s)) };
}

const menu = { x: 1, y: 1, items: [] };
const overlays = () => {
  const s = useUiStore.getState();
  return { palette: s.isCommandPaletteOpen, help: s.isShortcutHelpOpen, menu: !!s.contextMenu, media: useMediaViewerStore.getState().isOpen };
};

beforeEach(() => {
  useUiStore.setState({ isCommandPaletteOpen: false, isShortcutHelpOpen: false, contextMenu: null });
  useMediaViewerStore.setState({ isOpen: false });
});

describe('refresh and search targets', () => {
  it.each([
    ['/board/g/thread/123', 'thread'],
    ['/board/g', 'catalog'],
    ['/foryou', 'global'],
    ['/', 'global'],
    ['/settings', 'global'],
  ])('%s sends %s', (path, target) => {
    expect(refreshTargetForPath(path)).toBe(target);
  });

  it.each([
    [undefined, 'catalog', true],
    ['global', 'thread', true],
    ['thread', 'thread', true],
    ['catalog', 'thread', false],
    ['foryou', 'catalog', false],
  ] as const)('a listener of kind %s -> %s acts: %s', (target, kind, acts) => {
    const event = new CustomEvent(REFRESH_EVENT, { detail: target ? { target } : {} });
    expect(isMeantFor(event, kind)).toBe(acts);
  });
});

describe('the key table', () => {
  it.each<[string, KeyInit, string, string[], boolean]>([
    ['Ctrl+R on a thread', { key: 'r', ctrl: true }, '/board/g/thread/9', ['refresh:thread'], true],
    ['Ctrl+Shift+R on a catalog', { key: 'R', ctrl: true, shift: true }, '/board/g', ['refresh:catalog'], true],
    ['Cmd+R elsewhere', { key: 'r', meta: true }, '/foryou', ['refresh:global'], true],
    ['Ctrl+Alt+F on a catalog', { key: 'f', ctrl: true, alt: true }, '/board/g', ['search:catalog'], true],
    ['Ctrl+F inside a text field', { key: 'f', ctrl: true, field: 'input' }, '/board/g/thread/1', ['search:thread'], true],
    ['Ctrl+R auto-repeat still refreshes', { key: 'r', ctrl: true, repeat: true }, '/', ['refresh:global'], true],
    ['plain R', { key: 'r' }, '/', [], false],
  ])('%s', (_name, init, path, events, prevented) => {
    const rec = recordViewEvents();
    const event = press(init, path);
    rec.stop();
    expect(rec.seen).toEqual(events);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it('Ctrl+K opens the palette from a text field, closes a context menu, and leaves an open palette open', () => {
    useUiStore.setState({ contextMenu: menu });
    expect(press({ key: 'k', ctrl: true, field: 'textarea' }).defaultPrevented).toBe(true);
    expect(overlays()).toMatchObject({ palette: true, menu: false });
    press({ key: 'K', ctrl: true, shift: true });
    expect(overlays().palette).toBe(true);
  });

  it('Ctrl+/ toggles the help; "?" only opens it, and only outside text fields', () => {
    press({ key: '/', ctrl: true });
    expect(overlays().help).toBe(true);
    press({ key: '/', ctrl: true });
    expect(overlays().help).toBe(false);

    for (const field of ['input', 'textarea', 'select'] as const) {
      const typed = press({ key: '?', shift: true, field });
      expect(typed.defaultPrevented).toBe(false);
      expect(overlays().help).toBe(false);
    }
    expect(press({ key: '?', ctrl: true, shift: true }).defaultPrevented).toBe(false);
    expect(overlays().help).toBe(false);

    // Editable elements that are not form fields do not count as fields.
    press({ key: '?', shift: true, field: 'div-editable' });
    expect(overlays().help).toBe(true);
    press({ key: '?', shift: true });
    expect(overlays().help).toBe(true);
  });

  it('Escape closes one overlay per press: menu, palette, help, media viewer, in that order', () => {
    useUiStore.setState({ contextMenu: menu, isCommandPaletteOpen: true, isShortcutHelpOpen: true });
    useMediaViewerStore.setState({ isOpen: true });
    const order = [
      { palette: true, help: true, menu: false, media: true },
      { palette: false, help: true, menu: false, media: true },
      { palette: false, help: false, menu: false, media: true },
      { palette: false, help: false, menu: false, media: false },
    ];
    for (const expected of order) {
      expect(press({ key: 'Escape' }).defaultPrevented).toBe(true);
      expect(overlays()).toEqual(expected);
    }
    expect(press({ key: 'Escape' }).defaultPrevented).toBe(false);
    expect(press({ key: 'Escape', field: 'input' }).defaultPrevented).toBe(false);
  });

  it('an auto-repeated Escape closes nothing', () => {
    useUiStore.setState({ isCommandPaletteOpen: true });
    const event = press({ key: 'Escape', repeat: true });
    expect(event.defaultPrevented).toBe(false);
    expect(overlays().palette).toBe(true);
  });

  it('a key already claimed by a handler nearer the focus is left alone', () => {
    useUiStore.setState({ isCommandPaletteOpen: true });
    const field = document.createElement('input');
    document.body.appendChild(field);
    field.addEventListener('keydown', (e) => e.preventDefault());
    const listener = (e: Event) => handleGlobalKeydown(e as KeyboardEvent, '/');
    window.addEventListener('keydown', listener);
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    window.removeEventListener('keydown', listener);
    field.remove();
    expect(overlays().palette).toBe(true);
  });
});
