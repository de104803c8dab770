// Which viewer action a key press asks for. Keys typed into editable elements
// (the command palette over the viewer, a search box) and chords with Ctrl,
// Meta or Alt belong to someone else; Escape closes with any modifier held.

export type ViewerKeyAction =
  | 'close'
  | 'next'
  | 'prev'
  | 'first'
  | 'last'
  | 'zoomIn'
  | 'zoomOut'
  | 'resetZoom'
  | 'togglePlay'
  | 'rotate'
  | 'toggleGif'
  | 'toggleInfo'
  | 'cycleCompare'
  | 'quickSave';

const KEYS: Record<string, ViewerKeyAction> = {
  Escape: 'close',
  ArrowRight: 'next',
  PageDown: 'next',
  ArrowLeft: 'prev',
  PageUp: 'prev',
  Home: 'first',
  End: 'last',
  '+': 'zoomIn',
  '=': 'zoomIn',
  '-': 'zoomOut',
  '0': 'resetZoom',
  ' ': 'togglePlay',
  r: 'rotate',
  g: 'toggleGif',
  i: 'toggleInfo',
  c: 'cycleCompare',
  s: 'quickSave',
};

const NON_TEXT_INPUTS = new Set(['button', 'checkbox', 'radio', 'range', 'reset', 'submit', 'color', 'file', 'image']);

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  const editable = target.closest('[contenteditable]');
  return editable !== null && editable.getAttribute('contenteditable') !== 'false';
}

type KeyEventLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'target'>;

/** Keys match by their exact value, so letters act only in lower case. */
export function viewerKeyAction(e: KeyEventLike): ViewerKeyAction | null {
  const action = Object.prototype.hasOwnProperty.call(KEYS, e.key) ? KEYS[e.key] : undefined;
  if (!action || isEditableTarget(e.target)) return null;
  if (action !== 'close' && (e.ctrlKey || e.metaKey || e.altKey)) return null;
  return action;
}
