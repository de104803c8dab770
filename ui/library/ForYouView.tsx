export { ForYouView } from './foryou/ForYouView';
