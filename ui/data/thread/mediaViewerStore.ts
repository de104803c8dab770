import { create } from 'zustand';
import type { Post } from '../api';
import { mediaTypeFromExt, type MediaType } from '../api';

export { mediaTypeFromExt, type MediaType };

// The media viewer's shared state: whether it is open, the list it steps
// through, the position in it, and the rectangle the opening started from.
// Not persisted; the list and the position outlive a close until the next
// opening replaces them.

export interface MediaItem {
  url: string;
  thumbnailUrl: string;
  type: MediaType;
  post: Post;
  boardId: string;
  filename?: string;
  width?: number;
  height?: number;
  fileSize?: number;
}

/** The thumbnail's rectangle in viewport pixels at the click. */
export interface MediaOpenOrigin {
  x: number;
  y: number;
  width: number;
  height: number;
  thumbnailUrl?: string;
}

export interface MediaViewerState {
  isOpen: boolean;
  items: MediaItem[];
  currentIndex: number;
  openOrigin: MediaOpenOrigin | null;
  openMedia(items: MediaItem[], index?: number, origin?: MediaOpenOrigin | null): void;
  closeMedia(): void;
  clearOpenOrigin(): void;
  next(): void;
  prev(): void;
  goTo(index: number): void;
}

/** The item shown, or null when the list is empty or the index lies outside it. */
export function currentMediaItem(s: Pick<MediaViewerState, 'items' | 'currentIndex'>): MediaItem | null {
  const { items, currentIndex } = s;
  return Number.isInteger(currentIndex) && currentIndex >= 0 && currentIndex < items.length ? items[currentIndex] : null;
}

export const useMediaViewerStore = create<MediaViewerState>()((set) => ({
  isOpen: false,
  items: [],
  currentIndex: 0,
  openOrigin: null,
  openMedia: (items, index = 0, origin = null) => set({ isOpen: true, items, currentIndex: index, openOrigin: origin }),
  closeMedia: () => set({ isOpen: false, openOrigin: null }),
  clearOpenOrigin: () => set({ openOrigin: null }),
  next: () => set((s) => (s.currentIndex < s.items.length - 1 ? { currentIndex: s.currentIndex + 1 } : s)),
  prev: () => set((s) => (s.currentIndex > 0 ? { currentIndex: s.currentIndex - 1 } : s)),
  goTo: (index) => set({ currentIndex: index }),
}));
