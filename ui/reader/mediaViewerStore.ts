import { create } from 'zustand';

// The media viewer's open state. The item list, the current index and the
// opening actions come with the media viewer.
export interface MediaViewerState {
  isOpen: boolean;
  openOrigin: unknown;
  closeMedia(): void;
}

export const useMediaViewerStore = create<MediaViewerState>()((set) => ({
  isOpen: false,
  openOrigin: null,
  closeMedia: () => set({ isOpen: false, openOrigin: null }),
}));
