// The one toast the page shows at a time: a short message about an action
// just done (a download queued, a post hidden, a snapshot saved), with at most
// one action button. A new toast replaces the one showing; each stays 5 s.
import { create } from 'zustand';

export const TOAST_MS = 5000;

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  /** Grows with every toast shown, so the same message twice still restarts the timer. */
  id: number;
  message: string;
  action?: ToastAction;
}

export interface ToastState {
  toast: Toast | null;
  showToast(message: string, action?: ToastAction): void;
  /** Takes the toast down; with an id, only while that toast is still the one showing. */
  dismissToast(id?: number): void;
}

let nextId = 1;
let timer: ReturnType<typeof setTimeout> | undefined;

export const useToastStore = create<ToastState>()((set, get) => ({
  toast: null,
  showToast(message, action) {
    const id = nextId++;
    clearTimeout(timer);
    set({ toast: { id, message, action } });
    timer = setTimeout(() => get().dismissToast(id), TOAST_MS);
  },
  dismissToast(id) {
    const current = get().toast;
    if (!current || (id !== undefined && current.id !== id)) return;
    clearTimeout(timer);
    set({ toast: null });
  },
}));

export const showToast = (message: string, action?: ToastAction) => useToastStore.getState().showToast(message, action);
